"""The benchmarks' arithmetic (bench/figures.py) on small fixed samples: a wrong median or a ratio
paired across rounds would leave every figure in PERFORMANCE.md quietly wrong."""

import importlib.util
import os
import tempfile

import harness


def load_figures(source_dir):
    path = os.path.join(source_dir, "bench", "figures.py")
    spec = importlib.util.spec_from_file_location("figures", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class BenchFigures(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.figures = load_figures(cls.setting("source_dir"))

    def test_medians_are_the_middle_sample_or_the_mean_of_the_two(self):
        for samples, want in [
            (["3.10", "1.5", "2.25"], "2.25"),   # odd: the sample as read
            (["4", "1", "3", "2"], "2.5"),       # even: the mean of the middle two
            (["10", "9", "100"], "10"),          # ordered as numbers, not as text
            ([1.0, 2.0], "1.5"),
            (["1751440", "1751441"], "1.75144e+06"),  # six significant digits, as awk prints
        ]:
            with self.subTest(samples=samples):
                self.assertEqual(self.figures.median(samples), want)
        with self.assertRaises(ValueError):
            self.figures.median([])

    def test_ratios_pair_runs_of_the_same_round(self):
        # Round 2 ran on a busy machine: both programs slow, their ratio as in the other rounds.
        runs = [line.split() for line in """
            a 1 10 200 0 1
            b 1 5 100 0 1
            a 1 40 200 0 2
            b 1 20 100 0 2
            a 1 12 200 0 3
            b 1 6 100 0 3
            b 1 99 100 0 4
        """.strip().splitlines()]
        self.assertEqual(self.figures.paired_ratio(runs, "a", "b", self.figures.PAINTED), "2")
        # Against the ratio of the medians, which round 4's lone run of b pulls away.
        self.assertEqual(self.figures.ratios(runs, [("a", "b")], 2, of_medians=True), [
            "a/b, ratio of medians:        first paint 0.92, peak memory 2.00",
            "a/b, median of paired ratios: first paint 2.00, peak memory 2.00"])

    def test_start_up_table_gives_each_programs_medians(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("tandrel 30 41 9000 9100 1 100 300\ntandrel 32 45 9002 9104 2 100 500\n")
        self.addCleanup(os.unlink, f.name)
        self.assertEqual(self.figures.table(self.figures.read_runs(f.name), ["tandrel"], True), [
            "program           mapped_ms   painted_ms     VmHWM_kB    maxrss_kB   read_in_kB",
            "tandrel                  31           43         9001         9102          300"])

    def test_latency_percentiles_interpolate_between_samples(self):
        lines = ["query latency, 4 runs\n", "苹果(3) 2000000 1000000 2000000 3000000 4000000\n"]
        self.assertEqual(self.figures.latency(lines)[2].split(),
                         ["苹果(3)", "2.00", "2.50", "3.70", "4.00"])
