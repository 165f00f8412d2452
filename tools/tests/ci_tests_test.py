"""Tests of tools/ci_tests.py, CI's selection of suites and its list of retried tests."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ci_tests  # noqa: E402

TESTS = [
    ("VosThread.Starts", "qx_vos_dt_thread_test"),
    ("VosFlags.Waits", "qx_vos_dt_flags_test"),
    ("VosFlagsDeathTest.BadHandle", "qx_vos_dt_flags_test"),
    ("ProcessMgr.Standby", "vimo_stubs_process_mgr_test"),
    ("ProcessMgrSim.Launch", "qx_process_sim_test"),
    ("Scales/ServiceSdlScaled.Draws/2", "qx_service_sdl_test"),
]


class Select(unittest.TestCase):
    def test_each_name_selects_its_suite_and_death_tests_only(self):
        cases = [
            (["ProcessMgr"], ["vimo_stubs_process_mgr_test"], []),
            (["Vos[A-Za-z]*"], ["qx_vos_dt_flags_test", "qx_vos_dt_thread_test"], []),
            (["VosFlags", "ProcessMgrSim"], ["qx_process_sim_test", "qx_vos_dt_flags_test"], []),
            (["ProcessMgr", "StdioInput", "WmDisplay"], ["vimo_stubs_process_mgr_test"], ["StdioInput", "WmDisplay"]),
            (["Process"], [], ["Process"]),  # a prefix of a suite is not the suite
        ]
        for names, programs, empty in cases:
            with self.subTest(names):
                self.assertEqual(ci_tests.select(TESTS, names), (programs, empty))

    def test_a_suffix_of_its_own(self):
        got = ci_tests.select(TESTS, ["Scales/ServiceSdl"], r"[A-Za-z]*[./]")
        self.assertEqual(got, (["qx_service_sdl_test"], []))

    def test_the_pattern_selects_what_select_counted(self):
        rx = re.compile(ci_tests.pattern(["VosFlags", "ProcessMgr"]))
        self.assertEqual([t for t, _ in TESTS if rx.search(t)],
                         ["VosFlags.Waits", "VosFlagsDeathTest.BadHandle", "ProcessMgr.Standby"])


LOG = """\
test 1
      Start  1: A.Flaky
      Start  2: A.Steady
 1/3 Test  #2: A.Steady .........................   Passed    0.10 sec
 2/3 Test  #1: A.Flaky ..........................***Failed    2.00 sec
[ RUN      ] A.Flaky
banner line
/src/a_test.cpp:10: Failure
Expected equality of these values:
  answer
    Which is: 41
  42
\x1b[0;32m[D][2026-12-31T17:35:10.322Z][] a log record\x1b[0m
/src/a_test.cpp:12: Failure
Failed
star-spin: its image is not drawn
[D][2026-12-31T17:35:10.322Z][] another record
[  FAILED  ] A.Flaky (2000 ms)
      Start  3: A.Broken
 3/3 Test  #3: A.Broken .........................***Timeout 300.01 sec
last words
      Start  1: A.Flaky
    Test  #1: A.Flaky ..........................   Passed    0.50 sec
    Test  #3: A.Broken .........................***Timeout 300.01 sec
"""


class Retried(unittest.TestCase):
    def test_only_a_test_that_failed_then_passed_is_named_with_its_failure(self):
        self.assertEqual(ci_tests.retried("the plain suite", LOG.splitlines()), [
            "A.Flaky (the plain suite): failed 1 time(s) (Failed), then passed",
            "    /src/a_test.cpp:10: Failure",
            "    Expected equality of these values:",
            "      answer",
            "        Which is: 41",
            "      42",
            "    /src/a_test.cpp:12: Failure",
            "    Failed",
            "    star-spin: its image is not drawn",
            "    [  FAILED  ] A.Flaky (2000 ms)",
        ])

    def test_failure_lines_are_few_and_short(self):
        lines = ["/src/a.cpp:%d: Failure" % i for i in range(20)] + ["x" * 500]
        self.assertEqual(len(ci_tests.failure_lines(lines)), 12)
        self.assertEqual(ci_tests.failure_lines(["/src/a.cpp:1: Failure", "y" * 500])[1], "y" * 200)

    def test_a_log_without_retries_names_nothing(self):
        self.assertEqual(ci_tests.retried("s", LOG.splitlines()[:5]), [])


if __name__ == "__main__":
    unittest.main()
