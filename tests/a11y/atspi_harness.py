"""What the accessibility checks share: the emulated program driven over its standard input, its windows found over
AT-SPI, keys sent the way a keyboard sends them (XTest through the AT-SPI registry), and the naming rule of the
dialog templates, written here on its own so that the program's names are checked against it."""

import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time

import pyatspi

SKIP = 77

# Control kinds as the templates number them.
STATIC, ICON, GROUP_BOX, PUSH_BUTTON, DEF_PUSH_BUTTON, CHECK_BOX, EDIT, COMBO_BOX, LIST_BOX, LIST_VIEW, UP_DOWN, \
    SLIDER, SYS_LINK = range(13)
SS_TYPEMASK, SS_ICON, SS_OWNERDRAW, SS_NOPREFIX = 0x1F, 0x03, 0x0D, 0x80
UDS_AUTOBUDDY = 0x10

ROLES = {
    STATIC: {'label', 'image'},
    ICON: {'image'},
    GROUP_BOX: {'panel', 'grouping'},
    PUSH_BUTTON: {'push button'},
    DEF_PUSH_BUTTON: {'push button'},
    CHECK_BOX: {'check box'},
    EDIT: {'text', 'entry', 'paragraph', 'password text'},
    COMBO_BOX: {'combo box'},
    LIST_BOX: {'list', 'list box'},
    # A report view: rows under named columns, not a tree.
    LIST_VIEW: {'table', 'list'},
    UP_DOWN: {'spin button'},
    SLIDER: {'slider'},
    SYS_LINK: {'link'},
}

# Rows of lists and tables show data: they are not controls of the template.
ITEM_ROLES = {'list item', 'table cell', 'tree item', 'table column header', 'table row header', 'column header',
              'row header', 'menu item'}


def fail_skip(reason):
    print('SKIPPED: ' + reason, file=sys.stderr)
    sys.exit(SKIP)


# --- The naming rule of the templates

def strip_mnemonic(text):
    shown, i = [], 0
    while i < len(text):
        if text[i] == '&':
            i += 1
            if i < len(text):
                shown.append(text[i])
        else:
            shown.append(text[i])
        i += 1
    return ''.join(shown)


def mnemonic(text):
    """The mnemonic letter (lower case) of a text, or None."""
    i = 0
    while i + 1 < len(text):
        if text[i] == '&':
            if text[i + 1] != '&':
                return text[i + 1].lower()
            i += 1
        i += 1
    return None


def link_text(text):
    """A link control's text as the user reads it: without its <a> markup."""
    return re.sub(r'</?a>', '', text)


def own_name(item):
    """The name a control with text of its own shows."""
    return link_text(item['text']) if item['kind'] == SYS_LINK else label_name(item)


def takes_focus(item):
    return item['kind'] not in (STATIC, ICON, GROUP_BOX, UP_DOWN)


def is_label(item):
    if item['kind'] == GROUP_BOX:
        return True
    # An empty static counts: the program may give it its text at run time.
    return item['kind'] == STATIC and (item['style'] & SS_TYPEMASK) not in (SS_OWNERDRAW, SS_ICON)


def shows_prefix(item):
    return not (item['kind'] == STATIC and item['style'] & SS_NOPREFIX)


def label_name(item):
    return strip_mnemonic(item['text']) if shows_prefix(item) else item['text']


def label_index(items, index):
    """The label of the control at index: among the labels since the previous control that takes the focus, the
    nearest with a mnemonic, else the nearest; None when there is none."""
    nearest = None
    for j in range(index - 1, -1, -1):
        item = items[j]
        if takes_focus(item):
            break
        if not is_label(item):
            continue
        if shows_prefix(item) and mnemonic(item['text']):
            return j
        if nearest is None:
            nearest = j
    return nearest


def indicator_label_index(items, index):
    """An owner-drawn indicator: the smallest group box around it, else the label before it."""
    me = items[index]
    best = None
    for j, item in enumerate(items):
        if item['kind'] != GROUP_BOX:
            continue
        inside = item['x'] <= me['x'] and item['y'] <= me['y'] and \
            me['x'] + me['cx'] <= item['x'] + item['cx'] and me['y'] + me['cy'] <= item['y'] + item['cy']
        if inside and (best is None or item['cx'] * item['cy'] < items[best]['cx'] * items[best]['cy']):
            best = j
    return best if best is not None else label_index(items, index)


def name_source(items, index, role):
    """The index of the template item whose text names the control, or None when its name is its own."""
    item = items[index]
    if item['kind'] == UP_DOWN and item['style'] & UDS_AUTOBUDDY and index > 0:
        return label_index(items, index - 1)
    if item['kind'] == STATIC and role == 'image':
        return indicator_label_index(items, index)
    if takes_focus(item) and item['kind'] not in (PUSH_BUTTON, DEF_PUSH_BUTTON, CHECK_BOX, SYS_LINK):
        return label_index(items, index)
    return None


def template_mnemonics(items):
    """Letter -> indexes of the controls the template's mnemonics reach (a label's reaches the next control that
    takes the focus, wrapping)."""
    focusable = [i for i, item in enumerate(items) if takes_focus(item)]
    letters = {}
    for i, item in enumerate(items):
        if item['kind'] in (PUSH_BUTTON, DEF_PUSH_BUTTON, CHECK_BOX):
            letter, target = mnemonic(item['text']), i
        elif is_label(item) and shows_prefix(item) and focusable:
            letter = mnemonic(item['text'])
            after = [j for j in focusable if j > i] + [j for j in focusable if j < i]
            target = after[0]
        else:
            continue
        if letter:
            letters.setdefault(letter, []).append(target)
    return letters


# --- The program

class Program:
    """ostrelan-emulated in a process of its own, commands on its standard input (see its usage); environment: variables
    to set for it besides the test's user folders."""

    def __init__(self, executable, arguments, environment=None):
        self.folders = tempfile.TemporaryDirectory()
        env = dict(os.environ, **(environment or {}))
        for name in ('XDG_CONFIG_HOME', 'XDG_STATE_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
            env[name] = os.path.join(self.folders.name, name.lower())
            os.makedirs(env[name])
        self.process = subprocess.Popen([os.path.abspath(executable)] + arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, cwd=self.folders.name)
        self.pending = b''

    def read_line(self, timeout):
        deadline = time.monotonic() + timeout
        while b'\n' not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError('the program did not answer')
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError('the program ended')
                self.pending += chunk
        line, self.pending = self.pending.split(b'\n', 1)
        return line.decode('utf-8')

    def command(self, line, timeout=10):
        """Sends a command; the lines printed before its answer."""
        self.process.stdin.write((line + '\n').encode('utf-8'))
        self.process.stdin.flush()
        name = line.split()[0]
        lines = []
        while True:
            answer = self.read_line(timeout)
            if answer == 'done ' + name:
                return lines
            lines.append(answer)

    def state(self):
        for line in self.command('state'):
            if line.startswith('state\t'):
                return dict(field.split('=', 1) for field in line.split('\t')[1:] if '=' in field)
        return {}

    def wait_for_state(self, condition, timeout=20):
        deadline = time.monotonic() + timeout
        state = self.state()
        while not condition(state) and time.monotonic() < deadline:
            time.sleep(0.1)
            state = self.state()
        return state

    def pages(self):
        """[(index, template id, title)] of the sheet's pages, in tab order."""
        pages = []
        for line in self.command('pages'):
            if line.startswith('page\t'):
                _, index, template, title = line.split('\t', 3)
                pages.append((int(index), int(template), title))
        return pages

    def templates(self):
        return {t['id']: t for t in (json.loads(line.split('\t', 1)[1]) for line in self.command('templates')
                                     if line.startswith('template\t'))}

    def active_page(self):
        return int(self.state().get('active', -1))

    def setting(self, field):
        for line in self.command('setting ' + field):
            if line.startswith('setting\t'):
                return line.split('\t', 1)[1]
        return None

    def quit(self):
        try:
            self.command('quit')
            self.process.wait(10)
        except (TimeoutError, EOFError, BrokenPipeError, subprocess.TimeoutExpired):
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        return self.process.returncode


# --- AT-SPI

def desktop_or_skip():
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount  # noqa: B018 - the first call that needs the bus
        return desktop
    except Exception as error:  # the bus or the registry is not there
        fail_skip('the accessibility bus cannot be reached: %s' % error)


def find_application(pid, timeout=30):
    desktop = desktop_or_skip()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        time.sleep(0.2)
    raise AssertionError('the program never appeared on the accessibility bus')


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def find(accessible, predicate):
    """The first descendant (depth first, the accessible itself included) for which predicate holds."""
    if predicate(accessible):
        return accessible
    for child in children(accessible):
        if child is not None:
            found = find(child, predicate)
            if found is not None:
                return found
    return None


def has_state(accessible, state):
    return accessible.getState().contains(state)


def wait_until(condition, timeout=10, what='the condition'):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError('timed out waiting for ' + what)


class Sheet:
    """The main window as AT-SPI shows it: the tab list and the page area."""

    def __init__(self, app):
        self.window = wait_until(lambda: find(app, lambda a: a.getRoleName() == 'dialog' and a.name == 'Ostrelan'),
                                 what='the window "Ostrelan"')
        self.tabs = find(self.window, lambda a: a.getRoleName() == 'page tab list')
        self.pane = find(self.window, lambda a: a.getRoleName() == 'layered pane')

    def tab_titles(self):
        return [tab.name for tab in children(self.tabs) if tab.getRoleName() == 'page tab']

    def shown_page(self):
        for page in children(self.pane):
            if has_state(page, pyatspi.STATE_SHOWING):
                return page
        return None


def start_with_device(executable, arguments, environment=None):
    """The program started with an emulated device, read and shown with the keyboard focus in its window: (program,
    its application on the bus, its sheet)."""
    program = Program(executable, ['--device', 'pv3'] + arguments, environment)
    try:
        app = find_application(program.process.pid)
        program.wait_for_state(lambda s: s.get('line') == 'Serial number:')
        sheet = Sheet(app)
        # The keys go to the window with the keyboard focus.
        wait_until(lambda: focused(sheet.window), what='the window to have the keyboard focus')
    except BaseException:
        program.quit()
        raise
    return program, app, sheet


def reach_page(program, sheet, title):
    """Moves to the page with Ctrl+Page Down; whether it got there."""
    titles = sheet.tab_titles()
    if title not in titles:
        return False
    target = titles.index(title)
    for _ in range(len(titles)):
        if program.active_page() == target:
            break
        press('ctrl+pagedown')
    return program.active_page() == target


def finish(program, errors):
    """Ends the program and reports: the check's exit code."""
    code = program.quit()
    for error in errors:
        print('FAIL: ' + error)
    if code != 0:
        print('FAIL: the program ended with %s' % code)
    return 1 if errors or code != 0 else 0


def key_binding_letter(accessible):
    """The letter of the Alt binding the control exposes for being pressed, or None."""
    index = press_action(accessible)
    if index is None:
        return None
    match = re.search(r'Alt\+(.)$', accessible.queryAction().getKeyBinding(index) or '')
    return match.group(1).lower() if match else None


def press_action(accessible):
    """The index of the action that does what a click does ("Press"), or None."""
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return None
    for i in range(action.nActions):
        if action.getName(i) == 'Press':
            return i
    return None


def labelled_by(accessible):
    result = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            result += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return result


# --- Keys, as a keyboard sends them

MODIFIER_MASKS = {'shift': 1 << 0, 'ctrl': 1 << 2, 'alt': 1 << 3}
KEY_NAMES = {'tab': 'Tab', 'enter': 'Return', 'escape': 'Escape', 'pagedown': 'Next', 'pageup': 'Prior',
             'up': 'Up', 'down': 'Down', 'left': 'Left', 'right': 'Right', 'home': 'Home', 'end': 'End',
             'space': 'space', 'delete': 'Delete', 'backspace': 'BackSpace'}


def press(keys):
    """Presses a key with modifiers, written as "ctrl+pagedown" or "alt+b"; or types text given as "type:42"."""
    if keys.startswith('type:'):
        pyatspi.Registry.generateKeyboardEvent(0, keys[5:], pyatspi.KEY_STRING)
        time.sleep(0.2)
        return
    *modifiers, key = keys.lower().split('+')
    mask = 0
    for modifier in modifiers:
        mask |= MODIFIER_MASKS[modifier]
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_LOCKMODIFIERS)
    name = KEY_NAMES.get(key, key)
    pyatspi.Registry.generateKeyboardEvent(x_keysym(name), None, pyatspi.KEY_SYM)
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_UNLOCKMODIFIERS)
    time.sleep(0.2)


def x_keysym(name):
    # Letters and digits are their own keysyms; the named keys of X11's keysymdef.h.
    if len(name) == 1:
        return ord(name)
    return {'Tab': 0xFF09, 'Return': 0xFF0D, 'Escape': 0xFF1B, 'Next': 0xFF56, 'Prior': 0xFF55, 'Up': 0xFF52,
            'Down': 0xFF54, 'Left': 0xFF51, 'Right': 0xFF53, 'Home': 0xFF50, 'End': 0xFF57, 'space': 0x20,
            'Delete': 0xFFFF, 'BackSpace': 0xFF08}[name]


def is_focused_control(accessible):
    # A list's current row says it is focused even while the list is not: the control is what the keys went to.
    return has_state(accessible, pyatspi.STATE_FOCUSED) and accessible.getRoleName() not in ITEM_ROLES


def focused(root):
    return find(root, is_focused_control)


def focused_child(accessible):
    """The focused control among the accessible's children, or None."""
    return next((child for child in children(accessible) if child is not None and is_focused_control(child)), None)
