"""The real window as a screen reader sees it over AT-SPI, under a private Xvfb and buses: the role,
name, states and actions of every control that takes the focus, the two link labels and the page
tabs, the hidden calorie table on no branch, and what a client may and may not change: the
read-only version field stays as it is, the key box stays editable. Each case starts its own
window; the names, the version text and the product word of the update page's query are the
build's settings."""

import harness
from harness import node, press, read_tree, role, text, text_selection

# The key box takes its name from its buddy label, so it is read exactly as the label shows it,
# colon included; an AT reads the label's text and then the box's, as a sighted user does.
KEY_BOX = "输入查询内容(如:苹果):"
VC_LINE = "572/100 (大卡/克) VC饼干"
FIRST_ENTRY = "油炸土豆片"  # only the hidden calorie table holds it before a query


def expected(partner_name):
    """(role, name, states it must have, states it must not have, actions it must offer)."""
    return [
        ("page tab", "查询", {"focusable"}, set(), {"Press"}),
        ("page tab", "相关常识", {"focusable"}, set(), {"Press"}),
        ("page tab", "关于", {"focusable"}, set(), {"Press"}),
        ("text", KEY_BOX, {"focusable", "editable"}, {"multi-line"}, set()),
        ("button", "查询", {"focusable"}, set(), {"Press"}),
        ("text", "查询结果", {"focusable", "multi-line"}, set(), set()),
        ("text", "相关常识", {"focusable", "multi-line"}, set(), set()),
        ("button", "更新", {"focusable"}, set(), {"Press"}),
        ("button", "退出", {"focusable"}, set(), {"Press"}),
        ("text", "版本", {"focusable", "read-only"}, {"multi-line"}, set()),
        ("button", "正品行货", {"focusable"}, set(), {"Press"}),
        # Links are followed with the mouse or a screen reader's activate, never with Tab.
        ("link", "更多免费小工具", set(), {"focusable"}, {"Press"}),
        ("link", partner_name, set(), {"focusable"}, {"Press"}),
    ]


class ScreenReader(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require()
        harness.require_executable(cls.setting("tandrel"))
        cls.session = cls.desktop("screen-reader")
        cls.expected = expected(cls.setting("partner_name"))

    def setUp(self):
        self.opener = harness.RecordingOpener(self.session.folder)
        self.window = self.enterContext(harness.Window(
            self.session.atspi, [self.setting("tandrel")], self.session.folder,
            harness.window_environment(QT_QPA_PLATFORM="xcb", PATH=self.opener.path())))
        self.nodes = read_tree(self.window.root)
        for kind, name, states, actions, _ in self.nodes:
            if name or "focusable" in states:
                focus = "focusable" if "focusable" in states else ""
                print(f"  {kind} | {name} | {focus} | {' '.join(sorted(actions))}")

    def test_controls_have_their_roles_names_states_and_actions(self):
        for kind, name, must, must_not, actions in self.expected:
            with self.subTest(f"{kind} {name!r}"):
                matches = [n for n in self.nodes if n[0] == kind and n[1] == name]
                self.assertEqual(len(matches), 1, "found this many times, expected once")
                _, _, states, offered, _ = matches[0]
                self.assertLessEqual(must, states, "lacks states")
                self.assertFalse(must_not & states, "has states it must not have")
                self.assertLessEqual(actions, offered, "lacks actions")

    def test_key_box_is_labelled_by_its_label(self):
        # A screen reader that follows the relation back from the box finds the label.
        box = node(self.nodes, "text", KEY_BOX)
        targets = [r.get_target(i) for r in box.get_relation_set()
                   if r.get_relation_type() == self.session.atspi.RelationType.LABELLED_BY
                   for i in range(r.get_n_targets())]
        self.assertEqual([(role(t), t.get_name()) for t in targets], [("label", KEY_BOX)])

    def test_link_captions_are_links_only(self):
        # Not also plain labels.
        for name in (e[1] for e in self.expected if e[0] == "link"):
            with self.subTest(name):
                self.assertEqual(sorted(n[0] for n in self.nodes if n[1] == name), ["link"])

    def test_every_focusable_control_has_a_name(self):
        # The page control is not offered as focusable: it hands its focus to its tab strip,
        # which is read by the current tab's name.
        nameless = [f"{kind} in {role(n.get_parent())} {n.get_parent().get_name()!r}"
                    for kind, name, states, _, n in self.nodes
                    if "focusable" in states and not name.strip()]
        self.assertEqual(nameless, [], "focusable controls without a name")

    def test_banner_is_one_unfocusable_image_named_for_its_words(self):
        # Read by the words it shows large, the tool's name.
        images = [(name, states) for kind, name, states, _, _ in self.nodes if kind == "image"]
        self.assertEqual(len(images), 1, f"the images: {images}")
        self.assertTrue(images[0][0].endswith("工具"), f"the banner's name {images[0][0]!r}")
        self.assertNotIn("focusable", images[0][1])

    def test_shown_scroll_bar_is_named_for_its_direction(self):
        # The results box's, the one shown.
        bars = sorted(name for kind, name, states, _, _ in self.nodes
                      if kind == "scroll bar" and "showing" in states)
        self.assertEqual(bars, ["垂直"])

    def test_hidden_calorie_table_is_on_no_branch(self):
        texts = {e[1] for e in self.expected if e[0] == "text"}
        for kind, name, _, _, n in self.nodes:
            with self.subTest(f"{kind} {name!r}"):
                if kind == "text":
                    self.assertIn(name, texts, "a text box that is not one of the window's")
                if "Text" in n.get_interfaces():
                    self.assertNotIn(FIRST_ENTRY, text(n), "shows the calorie table")

    def test_version_field_refuses_every_edit(self):
        from gi.repository import GLib

        version = node(self.nodes, "text", "版本")
        version_text = self.setting("version_text")
        attempts = [
            ("SetTextContents", lambda: version.set_text_contents("9.9.9")),
            ("InsertText", lambda: version.insert_text(0, "9.9.9", 5)),
            ("DeleteText", lambda: version.delete_text(0, 4)),
            ("CutText", lambda: version.cut_text(0, 4)),
            ("PasteText", lambda: version.paste_text(0)),
        ]
        for what, attempt in attempts:
            try:
                attempt()
            except GLib.Error:
                pass  # a refusal may come back as an error; only the text counts
            self.assertEqual(text(version), version_text, f"the version field after {what}")

    def test_version_field_text_selects_and_copies(self):
        version = node(self.nodes, "text", "版本")
        key = node(self.nodes, "text", KEY_BOX)
        version_text = self.setting("version_text")
        version.add_selection(2, 5)
        self.assertEqual(text_selection(version), (2, 5))
        key.set_text_contents("")
        version.copy_text(0, len(version_text))
        key.paste_text(0)
        harness.until(f"the version pasted into the key box, which holds {text(key)!r}",
                      lambda: text(key) == version_text, 3, self.window.process)

    def test_query_pressed_over_the_bus_shows_its_line(self):
        node(self.nodes, "text", KEY_BOX).set_text_contents("vc")
        press(node(self.nodes, "button", "查询"))
        results = node(self.nodes, "text", "查询结果")
        harness.until(f"the line for 'vc' (the results box holds {text(results)!r})",
                      lambda: text(results).strip("\n") == VC_LINE, 3, self.window.process)

    def test_update_opens_the_page_of_this_version(self):
        press(node(self.nodes, "button", "更新"))
        calls = self.opener.wait_for_call("the update page opened", 5, self.window.process)
        self.assertEqual(len(calls), 1, f"the opener was called {calls}")
        self.assertTrue(calls[0].endswith(
            "/?qq=" + self.setting("product_word") + self.setting("version_text")), calls[0])
