"""The layer check on small trees: the README's order and a few sources."""
import contextlib
import io
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import check_layers  # noqa: E402

README = """# Tree

<!-- layers -->
- `host` — engine glue
- `core` — base
- `api` — the client
- `peers`, `travel` — two features of one rank
- `admin` — not made yet
- `app` — wiring
<!-- /layers -->

- `src/` — not a layer line: it is outside the block.
"""

# A clean tree: includes by folder path, by bare name and beside the file,
# downward and sideways within a rank.
CLEAN = {
    "host/common/glue.h": "",
    "host/main.cpp": '#include "host/common/glue.h"\n',
    "core/log.h": "#include <QString>\n#include <vector>\n",
    "core/log.cpp": '#include "core/log.h"\n#include "log.h"\n',
    "api/client.h": '#include "core/log.h"\n',
    "api/models/user.h": '#include "client.h"\n',
    "peers/share.h": '#include "api/models/user.h"\n#include "travel/trip.h"\n',
    "travel/trip.h": '#include "core/log.h"\n#include "generated_by_moc.h"\n',
    "travel/Badge.qml": "Item {}\n",
    "app/main.cpp": '#include "peers/share.h"\n#include <api/client.h>\n',
}


def check(files, readme=README):
    with tempfile.TemporaryDirectory() as root:
        root = Path(root)
        (root / "README.md").write_text(readme, encoding="utf-8")
        for rel, text in files.items():
            path = root / "src" / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            status = check_layers.main(["--root", str(root)])
        return status, err.getvalue()


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(check(CLEAN), (0, ""))

    def test_faults_fail_with_the_include_that_makes_them(self):
        cases = [
            ("upward by folder path", {"core/log.cpp": '#include "api/client.h"\n'},
             ["core/log.cpp", "`core` to the higher `api`"]),
            ("upward by bare name", {"api/client.h": '#include "share.h"\n'},
             ["api/client.h", "`api` to the higher `peers`"]),
            ("upward in angle brackets", {"core/log.cpp": "#include <app/main.cpp>\n"},
             ["`core` to the higher `app`"]),
            ("upward from a nested folder", {"api/models/user.h": '#include "peers/share.h"\n'},
             ["api/models/user.h", "`api` to the higher `peers`"]),
            ("a cycle within a rank", {"travel/trip.h": '#include "peers/share.h"\n'},
             ["cycle between folders peers -> travel -> peers", "travel/trip.h"]),
            ("a folder the README does not name", {"together/room.h": '#include "core/log.h"\n'},
             ["`together` is not named"]),
            ("a folder of views alone", {"looks/Swap.qml": "Item {}\n"},
             ["`looks` is not named"]),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                status, err = check({**CLEAN, **change})
                self.assertEqual(status, 1, err)
                for text in expected:
                    self.assertIn(text, err)

    def test_a_cycle_across_ranks_is_reported_as_one(self):
        status, err = check({**CLEAN, "core/log.cpp": '#include "app/main.cpp"\n'})
        self.assertEqual(status, 1)
        self.assertIn("cycle between folders", err)
        self.assertIn("`core` to the higher `app`", err)

    def test_the_readme_must_name_the_order(self):
        for readme in ("# no block\n", "<!-- layers -->\n<!-- /layers -->\n",
                       README.replace("- `app`", "- `core`")):
            with self.subTest(readme=readme[:30]):
                with self.assertRaises(SystemExit):
                    check(CLEAN, readme)


class RealTree(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            status = check_layers.main([])
        self.assertEqual(status, 0, err.getvalue())


if __name__ == "__main__":
    unittest.main()
