"""Walks the accessible tree of every page the sheet shows (found from its tab list) and of every other dialog template,
and fails on a control whose role is not its kind's (an icon must be an image), a focusable control without a name, a
name that is not its template label's, a link that is not a link named by its own text with an action that follows it,
a label or link that borrows a button's name, a report view that is not a table or list with named columns, a control
whose mnemonic is not its template's, and two controls of one window sharing a mnemonic where the template does not.

    accessible_tree.py <ostrelan-emulated>
"""

import sys

import pyatspi

import atspi_harness as h

# The columns the program gives its report views, by control id.
EXPECTED_COLUMNS = {1065: ['Gesture', 'Actions']}


def column_names(control):
    """The names of a table's columns as a screen reader reads them, or None when it offers no table."""
    try:
        table = control.queryTable()
    except NotImplementedError:
        return None
    names = []
    for column in range(table.nColumns):
        name = table.getColumnDescription(column)
        if not name:
            header = table.getColumnHeader(column)
            name = header.name if header is not None else ''
        names.append(name)
    return names


def check_window(root, template, where, extra=()):
    """The errors of one window built from template; root's first children are the template's controls."""
    errors = []
    items = template['items']
    controls = h.children(root)
    if len(controls) < len(items):
        return ['%s: %d accessible children for %d template items' % (where, len(controls), len(items))]
    controls = controls[:len(items)]

    def describe(index):
        item = items[index]
        return '%s: control %d (%s, item %d)' % (where, item['id'], controls[index].getRoleName(), index)

    for index, (item, control) in enumerate(zip(items, controls)):
        role = control.getRoleName()
        if role not in h.ROLES[item['kind']]:
            errors.append('%s has role "%s", not one of a template kind %d' % (describe(index), role, item['kind']))
            continue
        source = h.name_source(items, index, role)
        if source is not None:
            # The label may show a text the program set; then the name follows it.
            accepted = {h.label_name(items[source]), controls[source].name}
            if control.name not in accepted:
                errors.append('%s is named "%s", its label "%s"' % (describe(index), control.name,
                                                                   h.label_name(items[source])))

    # A link is named by its own text and offers to be followed; no label or link takes the name of a button of its
    # window.
    buttons = {control.name for item, control in zip(items, controls)
               if item['kind'] in (h.PUSH_BUTTON, h.DEF_PUSH_BUTTON) and control.name}
    buttons |= {name for name, _ in extra}
    for index, (item, control) in enumerate(zip(items, controls)):
        if item['kind'] == h.SYS_LINK and control.name != h.link_text(item['text']):
            errors.append('%s is named "%s", not by its own text "%s"' % (describe(index), control.name,
                                                                         h.link_text(item['text'])))
        if item['kind'] == h.SYS_LINK and h.press_action(control) is None:
            errors.append('%s offers no action that follows it' % describe(index))
        if item['kind'] in (h.STATIC, h.SYS_LINK) and control.getRoleName() in ('label', 'link') and \
                control.name in buttons and control.name != h.own_name(item):
            errors.append('%s borrows the name "%s" of a button' % (describe(index), control.name))

    # A report view is read as rows under named columns.
    for index, (item, control) in enumerate(zip(items, controls)):
        if item['kind'] != h.LIST_VIEW:
            continue
        names = column_names(control)
        if names is None:
            errors.append('%s offers no table of rows and columns' % describe(index))
        elif item['id'] in EXPECTED_COLUMNS and names != EXPECTED_COLUMNS[item['id']]:
            errors.append('%s has the columns %s, not %s' % (describe(index), names, EXPECTED_COLUMNS[item['id']]))
        elif not all(names):
            errors.append('%s has a column without a name: %s' % (describe(index), names))

    # What a screen reader reads as a control's label must be the template's: its naming label or a label whose
    # mnemonic reaches it.
    reached_by = {}
    focusable = [i for i, item in enumerate(items) if h.takes_focus(item)]
    for j, item in enumerate(items):
        if h.is_label(item) and h.shows_prefix(item) and h.mnemonic(item['text']) and focusable:
            after = [i for i in focusable if i > j] + [i for i in focusable if i < j]
            reached_by.setdefault(after[0], set()).add(j)
    for index, control in enumerate(controls):
        allowed = reached_by.get(index, set()) | {h.name_source(items, index, control.getRoleName())}
        for label in h.labelled_by(control):
            position = label.getIndexInParent()
            if 0 <= position < len(items) and items[position]['kind'] == h.STATIC and position not in allowed:
                errors.append('%s is labelled by "%s", not by its template label' % (describe(index), label.name))

    # Every focusable thing of the window, the template's controls and whatever they hold, has a name.
    def walk(accessible, path):
        for child in h.children(accessible):
            if child is None:
                continue
            role = child.getRoleName()
            if h.has_state(child, pyatspi.STATE_FOCUSABLE) and not child.name and role not in h.ITEM_ROLES:
                errors.append('%s: focusable %s without a name at %s' % (where, role, path))
            walk(child, path + '/' + role)
    walk(root, '')

    # Mnemonics: as the program exposes them (a button's key binding, a control's labelling label) against the
    # template's.
    expected = h.template_mnemonics(items)
    expected_for = {}
    for letter, targets in expected.items():
        for target in targets:
            expected_for.setdefault(target, set()).add(letter)
    exposed = {}
    for index, control in enumerate(controls):
        letters = set()
        letter = h.key_binding_letter(control)
        if letter:
            letters.add(letter)
        for label in h.labelled_by(control):
            position = label.getIndexInParent()
            if 0 <= position < len(items) and items[position]['kind'] == h.STATIC and h.shows_prefix(items[position]):
                letter = h.mnemonic(items[position]['text'])
                if letter:
                    letters.add(letter)
        for letter in letters:
            if letter not in expected_for.get(index, set()):
                errors.append('%s answers the mnemonic %s, which its template does not give it' % (describe(index),
                                                                                               letter))
            exposed.setdefault(letter, []).append(describe(index))
    for name, letter in extra:
        exposed.setdefault(letter, []).append('%s: %s' % (where, name))
    for letter, owners in exposed.items():
        if len(owners) > 1 and len(expected.get(letter, [])) < 2:
            errors.append('mnemonic %s is shared by %s' % (letter, '; '.join(owners)))
    # A static's mnemonic that reaches no control is dead.
    for letter, targets in expected.items():
        for target in targets:
            if items[target]['kind'] in (h.PUSH_BUTTON, h.DEF_PUSH_BUTTON, h.CHECK_BOX):
                continue
            labels = [label.getIndexInParent() for label in h.labelled_by(controls[target])]
            sources = [j for j in labels if 0 <= j < len(items) and items[j]['kind'] == h.STATIC]
            if any(h.mnemonic(items[j]['text']) == letter for j in sources):
                continue
            if any(items[j]['kind'] == h.STATIC and h.mnemonic(items[j]['text']) == letter for j in range(len(items))):
                errors.append('%s: the mnemonic %s of its label does not reach it' % (describe(target), letter))
    return errors


def report(where, template, found):
    """Prints a window's problems as the walk finds them, so that a walk that stops later still says what."""
    print('%s: %d controls, %d problems' % (where, len(template['items']), len(found)))
    for error in found:
        print('  ' + error)
    sys.stdout.flush()


def main():
    executable = sys.argv[1]
    program = h.Program(executable, ['--device', 'pv3', '--show-all'])
    errors = []
    try:
        app = h.find_application(program.process.pid)
        program.wait_for_state(lambda s: s.get('line') == 'Serial number:')
        templates = program.templates()
        pages = program.pages()
        sheet = h.Sheet(app)
        titles = sheet.tab_titles()
        # A tab shows its page's caption as a label does: "&&" is one "&".
        pages = [(index, template_id, h.strip_mnemonic(title)) for index, template_id, title in pages]
        if titles != [title for _, _, title in pages]:
            errors.append('the tab list shows %s, the sheet has %s' % (titles, [t for _, _, t in pages]))
            print(errors[-1])
        # The sheet's own buttons share the window with every page.
        sheet_buttons = []
        for button in h.children(sheet.window):
            letter = h.key_binding_letter(button) if button.getRoleName() == 'push button' else None
            if letter:
                sheet_buttons.append((button.name, letter))
        tabs = [tab for tab in h.children(sheet.tabs) if tab.getRoleName() == 'page tab']
        for (index, template_id, title), tab in zip(pages, tabs):
            action = tab.queryAction()
            action.doAction(0)
            h.wait_until(lambda: program.active_page() == index, what='the page "%s"' % title)
            page = h.wait_until(sheet.shown_page, what='the page "%s" to show' % title)
            program.command('snapshot a11y-page-%d' % index)
            found = check_window(page, templates[template_id], 'page "%s"' % title, sheet_buttons)
            report('page "%s"' % title, templates[template_id], found)
            errors += found
        page_templates = {template_id for _, template_id, _ in pages}
        for template_id, template in sorted(templates.items()):
            if template_id in page_templates:
                continue
            program.command('open %d' % template_id)
            caption = h.strip_mnemonic(template['caption'])
            window = h.wait_until(lambda: h.find(app, lambda a: a.getRoleName() == 'dialog' and a.name == caption),
                                  what='the dialog "%s"' % caption)
            program.command('snapshot-dialog a11y-dialog-%d' % template_id)
            found = check_window(window, template, 'dialog "%s"' % caption)
            report('dialog "%s"' % caption, template, found)
            errors += found
            program.command('close')
    finally:
        code = program.quit()
    if errors:
        print('FAIL: %d problems (listed above)' % len(errors))
    if code != 0:
        print('FAIL: the program ended with %s' % code)
    return 1 if errors or code != 0 else 0


if __name__ == '__main__':
    sys.exit(main())
