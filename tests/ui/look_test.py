"""The window draws every colour it shows itself: under a light and a dark desktop palette (GTK's
Adwaita and Adwaita:dark, through Qt's GTK platform theme, on a private Xvfb) each of its looks,
as the look gallery writes them, is the same, pixel for pixel."""

import filecmp
import glob
import os

import harness

THEMES = ("Adwaita", "Adwaita:dark")


def require_gtk_theme(qt_plugins):
    harness.require_file(os.path.join(qt_plugins, "platformthemes", "libqgtk3.so"),
                         "qt6-gtk-platformtheme")


class Look(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(accessibility=False)
        harness.require_programs({"compare": "imagemagick"})
        require_gtk_theme(cls.setting("qt_plugins"))
        harness.require_executable(cls.setting("look_gallery"))

    def test_same_under_light_and_dark_desktop_palettes(self):
        pictures = {}
        for theme in THEMES:
            # A session of its own each, as each desktop would be.
            session = self.case_desktop("look", accessibility=False)
            out = os.path.join(session.folder, theme)
            gallery = harness.run_bounded(
                f"the gallery under {theme}", [self.setting("look_gallery"), out], 60,
                env=dict(os.environ, QT_QPA_PLATFORM="xcb", QT_QPA_PLATFORMTHEME="gtk3",
                         GTK_THEME=theme), capture_output=True, text=True)
            self.assertEqual(gallery.returncode, 0,
                             f"the gallery under {theme} said: {gallery.stdout}{gallery.stderr}")
            pictures[theme] = out
        light, dark = (pictures[t] for t in THEMES)
        # Without this the case would pass on a machine where the dark theme never reached Qt.
        self.assertFalse(filecmp.cmp(os.path.join(light, "desktop-palette.txt"),
                                     os.path.join(dark, "desktop-palette.txt"), shallow=False),
                         "the dark desktop palette did not reach the program")
        names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(light, "*.png")))
        self.assertTrue(names, "the gallery wrote no pictures")
        for name in names:
            with self.subTest(name):
                differ = harness.run_bounded(
                    f"comparing {name}", ["compare", "-metric", "AE", os.path.join(light, name),
                                          os.path.join(dark, name), "null:"], 30,
                    capture_output=True, text=True).stderr.strip()
                self.assertEqual(differ, "0", "pixels that differ under the dark palette")
        print(f"{len(names)} looks the same under a light and a dark desktop palette")
