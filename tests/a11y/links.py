"""The error dialog's footer link as a screen reader and a keyboard user meet it: a link named by its words whose
action follows it, one Tab stop, and Enter or Space there following it while the dialog stays open. Following a
link hands its address to the desktop; here a stand-in for xdg-open writes it down. (Every link control of the
templates, the About box's among them, is checked for its role and action by accessible_tree.py.)

    links.py <ostrelan-emulated>
"""

import os
import stat
import sys
import tempfile

import pyatspi

import atspi_harness as h

LINK_NAME = 'Troubleshooting tips'


def describe(accessible):
    return '%s "%s"' % (accessible.getRoleName(), accessible.name) if accessible is not None else 'nothing'


def focus_in(root):
    """The innermost focused control of the window (a button box says it has the focus its button has)."""
    focus = h.focused(root)
    while focus is not None:
        inner = h.focused_child(focus)
        if inner is None:
            return focus
        focus = inner
    return None


def is_footer_link(accessible):
    return accessible is not None and accessible.name == LINK_NAME and accessible.getRoleName() in ('link', 'label')


class Opened:
    """The addresses handed to the desktop, through a stand-in xdg-open first on the program's PATH."""

    def __init__(self, folder):
        self.log = os.path.join(folder, 'opened')
        opener = os.path.join(folder, 'xdg-open')
        with open(opener, 'w') as script:
            script.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.log)
        os.chmod(opener, stat.S_IRWXU)
        self.environment = {'PATH': folder + os.pathsep + os.environ.get('PATH', '')}

    def addresses(self):
        try:
            with open(self.log) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, count):
        """Whether count addresses have been handed over within a short time."""
        try:
            h.wait_until(lambda: len(self.addresses()) >= count, timeout=5, what='the link to be followed')
            return True
        except AssertionError:
            return False


def check_dialog(dialog, opened):
    errors = []
    link = h.find(dialog, is_footer_link)
    if link is None:
        return ['the error dialog has no "%s"' % LINK_NAME]
    if link.getRoleName() != 'link':
        errors.append('"%s" has the role "%s", not "link"' % (LINK_NAME, link.getRoleName()))

    # The link's own action follows it.
    followed = 0
    action = h.press_action(link)
    if action is None:
        errors.append('"%s" offers no action that follows it' % LINK_NAME)
    else:
        link.queryAction().doAction(action)
        followed += 1
        if not opened.wait_for(followed):
            errors.append('the action of "%s" did not follow it' % LINK_NAME)
            followed = len(opened.addresses())

    # Tab goes round the dialog's stops; the link is one of them, with the focus on it.
    start = h.wait_until(lambda: focus_in(dialog), what='the focus in the error dialog')
    stops = []
    for _ in range(8):
        h.press('tab')
        focus = focus_in(dialog)
        stops.append(focus)
        if focus is not None and (focus.getRoleName(), focus.name) == (start.getRoleName(), start.name):
            break
    print('Tab from %s: %s' % (describe(start), ', '.join(describe(stop) for stop in stops)))
    on_link = sum(1 for stop in stops if is_footer_link(stop))
    if on_link != 1:
        errors.append('"%s" takes %d Tab stops, not one' % (LINK_NAME, on_link))

    # Enter and Space on the link follow it; the dialog stays.
    for key in ('enter', 'space'):
        for _ in range(len(stops)):
            if is_footer_link(focus_in(dialog)):
                break
            h.press('tab')
        h.press(key)
        followed += 1
        if not opened.wait_for(followed):
            errors.append('%s on "%s" did not follow it (focus: %s)' % (key, LINK_NAME, describe(focus_in(dialog))))
            followed = len(opened.addresses())
        if not h.has_state(dialog, pyatspi.STATE_SHOWING):
            errors.append('%s on "%s" closed the dialog' % (key, LINK_NAME))
            return errors
    wrong = [address for address in opened.addresses() if not address.startswith('http')]
    if wrong:
        errors.append('the link handed over %s, not a web address' % wrong)
    h.press('escape')
    return errors


def main():
    with tempfile.TemporaryDirectory() as folder:
        opened = Opened(folder)
        program, app, _ = h.start_with_device(sys.argv[1], [], opened.environment)
        errors = []
        try:
            # A device that arrives but cannot be opened: the error dialog.
            program.command('fault fail-opens 1000000')
            program.command('unplug')
            program.command('plug')
            dialog = h.wait_until(lambda: h.find(app, lambda a: a.getRoleName() == 'dialog' and
                                                 h.find(a, is_footer_link) is not None),
                                  what='the error dialog')
            errors = check_dialog(dialog, opened)
        finally:
            code = h.finish(program, errors)
    return code


if __name__ == '__main__':
    sys.exit(main())
