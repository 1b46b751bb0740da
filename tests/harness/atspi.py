"""Reading and driving a window over AT-SPI, as a screen reader does: its applications on the
accessibility bus, the tree of its controls, their text, and a screen reader's activate."""

import os
import warnings


def applications(Atspi, pid=None):
    """The applications on the bus, or those of process pid."""
    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and (pid is None or a.get_process_id() == pid):
            found.append(a)
    return found


def app_window(Atspi, pid):
    """The first window of process pid on the bus, or None while it has none."""
    for a in applications(Atspi, pid):
        if a.get_child_count() > 0:
            return a.get_child_at_index(0)
    return None


def walk(root):
    """root and every node under it, depth first."""
    yield root
    for i in range(root.get_child_count()):
        child = root.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


# at-spi2-core 2.50 renamed one role: the push button is now a "button". Callers use today's
# words; this maps the older release's.
_OLDER_ROLE_NAMES = {"push button": "button"}


def role(n):
    """n's role as today's at-spi2-core names it ("button", "page tab list"), on older ones too."""
    name = n.get_role_name()
    return _OLDER_ROLE_NAMES.get(name, name)


# The Python binding of at-spi2-core 2.5x gives Accessible a get_text and a get_selection of its
# own (the deprecated getters of the interfaces) that hide the Text interface's methods of the
# same names. These call the interface's by name, which works on every release.
def text(n):
    """All the text of n, which has the Text interface."""
    from gi.repository import Atspi

    return Atspi.Text.get_text(n, 0, -1)


def lines(n):
    """n's text as its lines, without the empty ones at either end."""
    return text(n).strip("\n").split("\n")


def text_selection(n, i=0):
    """(start, end) of the i-th selection in n's text."""
    from gi.repository import Atspi

    r = Atspi.Text.get_selection(n, i)
    return r.start_offset, r.end_offset


def action_names(n):
    with warnings.catch_warnings():
        # The replacement, atspi_action_get_name, is hidden by Accessible.get_name.
        warnings.simplefilter("ignore", DeprecationWarning)
        return [n.get_action_name(i) for i in range(n.get_n_actions())]


def read_tree(root):
    """Every node under root as (role, name, states, actions, node)."""
    nodes = []
    for n in walk(root):
        states = {s.value_nick for s in n.get_state_set().get_states()}
        actions = set(action_names(n)) if "Action" in n.get_interfaces() else set()
        nodes.append((role(n), n.get_name(), states, actions, n))
    return nodes


def node(nodes, role, name):
    """The node of that role and name in read_tree()'s list; fails naming it when there is none."""
    for n in nodes:
        if n[0] == role and n[1] == name:
            return n[4]
    raise AssertionError(f"no {role} {name!r} on the accessibility tree")


def press(control):
    """A screen reader's activate: a button's Press, a page tab's, a link's."""
    control.do_action(action_names(control).index("Press"))


def window_environment(env=os.environ, **extra):
    """env with the window's accessibility bridge on, plus extra."""
    return dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)


def loaded_plugins(pid, kind):
    """The Qt plugins of a kind ("platforms", "platforminputcontexts") loaded into process pid."""
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        return sorted({os.path.basename(line.split()[-1]) for line in maps
                       if f"/{kind}/" in line})


class Window:
    """The program (command) started in env, once its first window is on the accessibility bus;
    its output goes to folder/NAME.log. A context manager that ends it."""

    def __init__(self, Atspi, command, folder, env, timeout=10, name="window"):
        from .processes import Process
        from .wait import until

        self.Atspi = Atspi
        self.process = Process(name, command, folder, env=env)
        try:
            self.root = until("the window on the accessibility bus",
                              lambda: app_window(Atspi, self.process.pid), timeout, self.process)
        except BaseException:
            self.process.stop()
            raise
        self.nodes = read_tree(self.root)

    @property
    def pid(self):
        return self.process.pid

    def node(self, role, name):
        return node(self.nodes, role, name)

    def stop(self):
        self.process.stop()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
