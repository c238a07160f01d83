"""A keyboard-only run: for each row, reaches the row's page with Ctrl+Page Down, changes one setting with the keys
the row gives (no pointer event at all), presses Apply by its mnemonic, and reads the setting back from the
emulated device.

    keyboard_only.py <ostrelan-emulated>
"""

import sys

import atspi_harness as h

# One row per page: the page's tab title, the keys that reach the control, the name the focused control must then
# have, the keys that change it, the settings block field (as the emulator's "setting" command names it) and the
# value the device must then hold. Keys: "alt+b", "ctrl+a", "tab", "down", ... or "type:<text>".
ROWS = [
    ('General', ['alt+b'], 'Brightness:', ['ctrl+a', 'type:42'], 'Brightness', '42'),
    ('Stick', ['alt+z'], 'Reset zone:', ['ctrl+a', 'type:37'], 'ResetZone', '37'),
    ('Sip & Puff', ['alt+c'], 'Cross rate:', ['ctrl+a', 'type:120'], 'CrossRate', '120'),
    ('Mouse Profile 1', ['alt+t'], 'Absolute movement threshold:', ['ctrl+a', 'type:12'],
     'AbsoluteMovementThreshold0', '12'),
    ('Mouse Profile 2', ['alt+d'], 'Deadband:', ['ctrl+a', 'type:7'], 'PointerDeadband1', '7'),
    # The gestures per mode list: the item after the device's 2 is 2 with the help gesture (0x82).
    ('Actions', ['alt+g'], 'Sip & Puff gestures:', ['down'], 'SipAndPuffGestures', '130'),
    # The Maintenance page holds no setting of the device's settings block.
]


def run_row(program, sheet, row):
    title, reach, focused_name, change, field, value = row
    if not h.reach_page(program, sheet, title):
        return ['Ctrl+Page Down did not reach the page "%s" of %s' % (title, sheet.tab_titles())]
    for keys in reach:
        h.press(keys)
    control = h.wait_until(lambda: h.focused(sheet.shown_page()), what='the focus on the page "%s"' % title)
    if control.name != focused_name:
        return ['page "%s": %s focused "%s", not "%s"' % (title, '+'.join(reach), control.name, focused_name)]
    for keys in change:
        h.press(keys)
    program.command('snapshot a11y-keyboard-%d' % program.active_page())
    h.press('alt+a')
    try:
        h.wait_until(lambda: program.setting(field) == value, what='the device to hold %s = %s' % (field, value))
    except AssertionError:
        return ['page "%s": after Apply the device holds %s = %s, not %s' % (title, field, program.setting(field),
                                                                           value)]
    return []


def main():
    program, _, sheet = h.start_with_device(sys.argv[1], ['--show-all'])
    errors = []
    try:
        for row in ROWS:
            found = run_row(program, sheet, row)
            print('page "%s": %s' % (row[0], 'changed and applied by keys' if not found else 'failed'))
            errors += found
    finally:
        code = h.finish(program, errors)
    return code


if __name__ == '__main__':
    sys.exit(main())
