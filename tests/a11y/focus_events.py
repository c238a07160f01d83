"""The focus as a screen reader hears it: on the Actions page, keys that change a control and make the page refill its
gesture table (the "Independent gestures" check box by its mnemonic and by Space, the "Show gestures" filter by the
arrow keys) send focus events only for the control that has the keyboard focus, never for a cell of the refilled
table.

    focus_events.py <ostrelan-emulated>
"""

import sys
import time

import pyatspi
from gi.repository import GLib

import atspi_harness as h


class FocusEvents:
    """The focus events the program sends, as (gained, role, name), in the order they come."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self.on_event, 'object:state-changed:focused', 'focus:')

    def on_event(self, event):
        try:
            role, name = event.source.getRoleName(), event.source.name
        except Exception:  # the source went while the event travelled
            role, name = '?', '?'
        gained = event.type.startswith('focus') or event.detail1 == 1
        self.seen.append((gained, role, name))

    def pump(self, seconds):
        """Lets the events of the last seconds arrive."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            time.sleep(0.02)

    def take(self):
        seen, self.seen = self.seen, []
        return seen


def rows(table):
    return table.queryTable().nRows


def wrong_events(events, role, name):
    """The events that announce a focus other than the control (role, name), or that control losing it."""
    wrong = []
    for gained, event_role, event_name in events:
        mine = event_role == role and event_name == name
        if gained != mine:
            wrong.append('%s %s "%s"' % ('gains' if gained else 'loses', event_role, event_name))
    return wrong


def main():
    program, _, sheet = h.start_with_device(sys.argv[1], ['--show-all'])
    errors = []
    try:
        if not h.reach_page(program, sheet, 'Actions'):
            raise AssertionError('Ctrl+Page Down did not reach the page "Actions"')
        page = h.wait_until(sheet.shown_page, what='the page "Actions" to show')
        table = h.find(page, lambda a: a.getRoleName() == 'table')
        check = h.find(page, lambda a: a.getRoleName() == 'check box' and a.name == 'Independent gestures')
        combo = h.find(page, lambda a: a.getRoleName() == 'combo box' and a.name == 'Show gestures:')
        if table is None or check is None or combo is None:
            raise AssertionError('the Actions page lacks its gesture table, check box or filter')

        events = FocusEvents()
        events.pump(0.5)
        events.take()
        # Each step: what it does, its keys, the control that must then have the focus, and what shows that the
        # table was refilled (its row count changed).
        steps = [
            ('Alt+I turns independent gestures on', ['alt+i'], check),
            ('Space turns them off', ['space'], check),
            ('Space turns them on again', ['space'], check),
            ('Alt+S reaches the filter', ['alt+s'], combo),
            ('Down changes the filter', ['down'], combo),
            ('Down changes the filter again', ['down'], combo),
        ]
        for what, keys, control in steps:
            before = rows(table)
            for key in keys:
                h.press(key)
            events.pump(0.5)
            seen = events.take()
            focus = h.focused(page)
            problems = []
            if focus is None or (focus.getRoleName(), focus.name) != (control.getRoleName(), control.name):
                problems.append('the keyboard focus is on %s' % (
                    '%s "%s"' % (focus.getRoleName(), focus.name) if focus else 'nothing'))
            problems += wrong_events(seen, control.getRoleName(), control.name)
            refilled = rows(table) != before
            print('%s: %d focus events, table %d -> %d rows%s' % (what, len(seen), before, rows(table),
                                                              ''.join('\n  ' + p for p in problems)))
            if keys != ['alt+s'] and not refilled:
                problems.append('the gesture table was not refilled')
            errors += ['%s: %s' % (what, problem) for problem in problems]
    finally:
        code = h.finish(program, errors)
    return code


if __name__ == '__main__':
    sys.exit(main())
