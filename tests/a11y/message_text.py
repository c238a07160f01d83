"""The message of a message box and of the error dialog as a screen reader meets it: one label with the message,
showing, read before the buttons. (Qt's box keeps a label of its own that it never shows; a reader must not find
the message twice.)

    message_text.py <ostrelan-emulated>
"""

import sys

import pyatspi

import atspi_harness as h

NUMBER_REFUSED = 'Please enter a number.'
FOOTER_LINK = 'Troubleshooting tips'


def reading_order(root):
    """The window's accessibles as a screen reader reads them: depth first, in the order of their parents' children."""
    order = []

    def walk(accessible):
        for child in h.children(accessible):
            if child is not None:
                order.append(child)
                walk(child)
    walk(root)
    return order


def describe(accessible):
    return '%s "%s"' % (accessible.getRoleName(), accessible.name)


def check_message(where, dialog, is_message):
    """The errors of one prompt: the accessibles is_message picks are one label, showing, before every button."""
    order = reading_order(dialog)
    print('%s reads: %s' % (where, ', '.join(describe(a) for a in order)))
    messages = [i for i, accessible in enumerate(order) if is_message(accessible)]
    buttons = [i for i, accessible in enumerate(order) if accessible.getRoleName() == 'push button']
    if len(messages) != 1:
        return ['%s: %d accessibles hold the message, not one: %s' % (where, len(messages),
                                                                     ', '.join(describe(order[i]) for i in messages))]
    message = order[messages[0]]
    errors = []
    if message.getRoleName() != 'label':
        errors.append('%s: the message is a %s, not a label' % (where, message.getRoleName()))
    if not h.has_state(message, pyatspi.STATE_SHOWING):
        errors.append('%s: the message is not showing' % where)
    if not buttons:
        errors.append('%s: no button found' % where)
    elif messages[0] > buttons[0]:
        errors.append('%s: the message is read after the button "%s"' % (where, order[buttons[0]].name))
    return errors


def is_prompt_with(predicate):
    """A dialog (a message box is an alert) holding an accessible for which predicate holds."""
    return lambda a: a.getRoleName() in ('dialog', 'alert') and h.find(a, predicate) is not None


def number_refused_box(program, app, sheet):
    """Letters in the Stick page's edge activation time, then Ctrl+Page Down to leave the page: the box that refuses
    them."""
    if not h.reach_page(program, sheet, 'Stick'):
        raise AssertionError('Ctrl+Page Down did not reach the page "Stick"')
    h.press('alt+d')
    h.press('ctrl+a')
    h.press('type:x')
    h.press('ctrl+pagedown')
    return h.wait_until(lambda: h.find(app, is_prompt_with(lambda a: a.name == NUMBER_REFUSED)),
                        what='the box "%s"' % NUMBER_REFUSED)


def error_dialog(program, app):
    """A device that arrives but cannot be opened: the error dialog, with its footer link."""
    program.command('fault fail-opens 1000000')
    program.command('unplug')
    program.command('plug')
    return h.wait_until(lambda: h.find(app, is_prompt_with(lambda a: a.getRoleName() == 'link' and
                                                          a.name == FOOTER_LINK)),
                        what='the error dialog')


def main():
    program, app, sheet = h.start_with_device(sys.argv[1], [])
    errors = []
    try:
        box = number_refused_box(program, app, sheet)
        errors += check_message('the box "%s"' % NUMBER_REFUSED, box, lambda a: a.name == NUMBER_REFUSED)
        h.press('enter')
        h.wait_until(lambda: not h.has_state(box, pyatspi.STATE_SHOWING), what='the box to close')

        dialog = error_dialog(program, app)
        # Its one label with a text of its own is the message: the icons are images, the footer a link.
        errors += check_message('the error dialog', dialog, lambda a: a.getRoleName() == 'label' and a.name != '')
        h.press('escape')
    finally:
        code = h.finish(program, errors)
    return code


if __name__ == '__main__':
    sys.exit(main())
