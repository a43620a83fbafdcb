"""The dispatcher: keyword lookup, rows that share a prefix, and the
expansion of the line before it runs."""

import os
import re

from conftest import not_a_command, wait_for


def read_when_written(path):
    def content():
        if os.path.exists(path):
            text = open(path).read()
            return text if text.endswith("\n") else None
        return None
    return wait_for(content, what=f"{path} written")


def test_keywords_fold_case_and_must_match_whole(session):
    # Keywords that need no window, so nothing waits for a pick.
    wm = session.start_wm(config="refresh\nREFRESH\nRefreshX\nbEEp\n")
    wm.expect_diag("ERROR", "executeModule", not_a_command("RefreshX"))
    text = wm.stderr()
    for word in ("refresh", "REFRESH", "bEEp"):
        assert not re.search(not_a_command(word), text)


def test_execuseshell_runs_its_own_row(session):
    # ExecUseSHELL begins with Exec; it must still reach its own handler,
    # so the next Exec runs through the recorded shell.
    out = os.path.join(session.home, "shell-args")
    shell = os.path.join(session.home, "myshell")
    with open(shell, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s|" "$@" > {out}.tmp\necho >> {out}.tmp\nmv {out}.tmp {out}\n')
    os.chmod(shell, 0o755)
    session.start_wm(config=f"ExecUseSHELL {shell}\nExec hello there\n")
    assert read_when_written(out) == "-c|hello there\n|\n"


def test_dollar_forms_without_a_window(session):
    out = os.path.join(session.home, "expanded")
    session.start_wm(config=f"Exec echo '$w $$1 $$ $1 $' > {out}.tmp && mv {out}.tmp {out}\n")
    assert read_when_written(out) == "$w $1 $ $1 $\n"
