"""Photographs through a queue that is a folder, with the real program, and workers that are killed on the way.

usage: worker_test.py IDPHOTO PHOTOGRAPH
"""

import fcntl
import hashlib
import http.server
import json
import os
import pathlib
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

from queue_run import TIMEOUT, QueueRun, wait_for


class Work(QueueRun):
    def test_same_lines_and_bytes_as_one_run_of_batch(self):
        self.photographs(5)
        (self.folder / "in/broken.jpg").write_bytes(b"no picture")
        self.submit("in", "-o", "out", *self.preset)
        self.assertIn("6 already there", self.submit("in", "-o", "out", *self.preset))
        # Nothing of these is anybody's job, and nobody may stumble over it.
        (self.folder / "queue/jobs/folder.0.json").mkdir()
        odd = {"version": 1, "kind": "job", "id": "odd", "photograph": 5}
        (self.folder / "queue/jobs/odd.0.json").write_text(json.dumps(odd))
        first, second = self.worker("--drain", "--jobs", "1"), self.worker("--drain", "--jobs", "1")
        self.end(first)
        self.end(second)
        (self.folder / "queue/jobs/folder.0.json").rmdir()
        lines = self.collect("--wait", status=1)
        odd = [line for line in lines if line["input"] == "job odd"]
        self.assertEqual([(line["status"], line["reasons"]) for line in odd], [("failed", ["gave_up"])])
        self.assertIn("is no job", odd[0]["message"])
        self.assert_same_as_plain([line for line in lines if line not in odd])
        self.assert_queue_is_empty()

    def test_workers_are_killed_in_the_middle(self):
        count = 8
        self.photographs(count)
        self.submit("in", "-o", "out", *self.preset)
        for kill in range(2):
            victim = self.worker("--jobs", "2")
            wait_for(lambda: len(list((self.folder / "out").glob("*.jpg"))) > kill)
            wait_for(lambda: list((self.folder / "queue/claims").iterdir()))
            victim.kill()
            victim.wait()
        # What was being written when it was killed is found by its name and replaced.
        job = json.loads(next((self.folder / "queue/claims").iterdir()).read_text())
        (self.folder / "out" / f".{job['id']}.part").write_bytes(b"x" * 1_000_000)
        self.drain()
        lines = self.collect("--expect", count, status=0)
        self.assertEqual(len({line["input"] for line in lines}), len(lines))
        self.assert_same_as_plain(lines)
        self.assert_queue_is_empty()

    def test_a_job_whose_process_dies_is_given_up_after_three_tries(self):
        photograph, = self.photographs(1)
        self.submit("in", "-o", "out", *self.preset)
        worker, metrics = self.worker_with_metrics("--jobs", "1", "--drain")
        killed = []
        for number in (signal.SIGKILL, signal.SIGSEGV, signal.SIGKILL):
            child = self.busy_child(worker, metrics, started=len(killed) + 1)
            self.assertNotIn(child, killed)
            os.kill(child, number)
            killed.append(child)
        said = self.end(worker)
        self.assertIn("try 3 of 3", said)
        line, = self.collect(status=1)
        self.assertEqual((line["status"], line["reasons"], line["input"]), ("failed", ["gave_up"], str(photograph)))
        self.assertIn("given up after 3 tries", line["message"])
        # Handed in again, it is tried anew.
        self.assertIn("1 job handed in", self.submit("in", "-o", "out", *self.preset))
        self.drain()
        self.assertEqual([line["status"] for line in self.collect(status=0)], ["failed", "done"])
        self.assert_queue_is_empty()

    def test_a_try_that_takes_too_long(self):
        self.photographs(1)
        self.submit("in", "-o", "out", *self.preset)
        worker, metrics = self.worker_with_metrics("--jobs", "1", "--drain", "--timeout", "1")
        stopped = []
        while (child := self.busy_child(worker, metrics, started=len(stopped) + 1)) is not None:
            os.kill(child, signal.SIGSTOP)
            stopped.append(child)
        self.end(worker)
        self.assertEqual(len(stopped), 3)
        line, = self.collect(status=1)
        self.assertEqual(line["reasons"], ["gave_up"])

    def test_sigterm_finishes_what_is_in_hand(self):
        count = 6
        self.photographs(count)
        self.submit("in", "-o", "out", *self.preset)
        worker, metrics = self.worker_with_metrics("--jobs", "1", "--prefetch", "3")
        self.busy_child(worker, metrics)
        worker.send_signal(signal.SIGTERM)
        self.end(worker)
        self.assertEqual(list((self.folder / "queue/claims").iterdir()), [])
        answered = len(list((self.folder / "queue/answers").iterdir()))
        waiting = [path.name.split(".")[1] for path in (self.folder / "queue/jobs").iterdir()]
        self.assertEqual(answered + len(waiting), count)
        self.assertGreaterEqual(answered, 1)
        self.assertEqual(set(waiting), {"0"}, "what was not begun is no try")
        self.assertEqual(len(list((self.folder / "out").glob("*.jpg"))), answered)
        self.drain()
        self.assert_same_as_plain(self.collect("--wait"))

    def test_a_second_signal_ends_it_at_once(self):
        self.photographs(2)
        self.submit("in", "-o", "out", *self.preset)
        worker, metrics = self.worker_with_metrics("--jobs", "1")
        os.kill(self.busy_child(worker, metrics), signal.SIGSTOP)
        worker.send_signal(signal.SIGTERM)
        self.assertIn("finishing", wait_for(worker.stderr.readline) + worker.stderr.readline())
        worker.send_signal(signal.SIGTERM)
        self.end(worker, status=-signal.SIGTERM)
        self.drain()
        self.assert_same_as_plain(self.collect("--wait"))

    def test_metrics(self):
        self.photographs(2)
        (self.folder / "in/broken.jpg").write_bytes(b"no picture")
        self.submit("in", "-o", "out", *self.preset)
        worker, metrics = self.worker_with_metrics("--jobs", "1")
        wait_for(lambda: len(list((self.folder / "queue/answers").iterdir())) == 3)
        wait_for(lambda: "\nidphoto_jobs_in_hand 0\n" in metrics())
        text = metrics()
        for line in ('idphoto_jobs_total{outcome="done"} 2', 'idphoto_jobs_total{outcome="failed"} 1',
                     "idphoto_job_seconds_count 3", "idphoto_queue_reached 1", "idphoto_children_ready 1"):
            self.assertIn("\n" + line + "\n", text)
        worker.send_signal(signal.SIGINT)
        self.end(worker)
        self.assertIn("--metrics", self.run_program("work", *self.queue, "--metrics", "0.0.0.0:0", status=2))


class Photographs(QueueRun):
    """One job each, that comes to a certain end."""

    def expect(self, line, reason, words="", tried=False):
        self.assertEqual((line["status"], line["reasons"]), ("failed", ["gave_up"] if tried else [reason]), line)
        self.assertIn(words, line["message"])
        self.assertEqual([path.name for path in (self.folder / "out").iterdir() if path.name != "report.jsonl"], [])
        self.assert_queue_is_empty()

    def test_changed_since(self):
        photograph, = self.photographs(1)
        self.submit("in", "-o", "out", *self.preset)
        photograph.write_bytes(photograph.read_bytes() + b"!")
        self.expect(self.outcome(), "changed_photograph")

    def test_missing(self):
        photograph, = self.photographs(1)
        self.submit("in", "-o", "out", *self.preset)
        photograph.unlink()
        line = self.outcome()
        self.assertEqual(line, {**line, "message": "no such file; check the name"})
        self.expect(line, "no_file")

    def test_too_large(self):
        photograph, = self.photographs(1)
        photograph.write_bytes(photograph.read_bytes() + bytes(1_000_000))
        self.submit("in", "-o", "out", *self.preset)
        self.expect(self.outcome("--max-file", "1"), "file_too_large", "1 MB")

    def test_outside_the_folders(self):
        outside = self.folder / "outside"
        outside.mkdir()
        photograph, = self.photographs(1)
        shutil.move(photograph, outside / "secret.png")
        os.symlink(outside / "secret.png", self.folder / "in/link.png")
        (self.folder / "inside").mkdir()
        os.symlink(outside, self.folder / "in/linked")
        digest = hashlib.sha256((outside / "secret.png").read_bytes()).hexdigest()
        names = ["outside/secret.png", "in/link.png", "in/../outside/secret.png", "in/linked/secret.png",
                 "outside/none.png", "in/../outside/none.png", "inside/none.png"]
        self.submit_lines(*[{"photograph": f"{self.folder}/{name}", "sha256": digest, "output": f"out/{i}.jpg"}
                            for i, name in enumerate(names)])
        self.drain("--read-from", "in", "--write-to", "out")
        lines = self.collect(status=1)
        self.assertEqual([line["reasons"] for line in lines], [["not_allowed"]] * len(names))
        self.assertEqual(len({line["message"] for line in lines}), 1, "what lies outside shows in no answer")

    def test_outputs_outside_the_folders(self):
        photograph, = self.photographs(1)
        os.symlink(self.folder, self.folder / "out/up")
        (self.folder / "out-too").mkdir()
        outputs = ["stolen.jpg", "out/../stolen.jpg", "out/up/stolen.jpg", "out-too/stolen.jpg"]
        self.submit_lines(*[{"photograph": str(photograph), "output": f"{self.folder}/{name}"} for name in outputs])
        self.drain("--write-to", "out")
        self.assertEqual([line["reasons"] for line in self.collect(status=1)], [["not_allowed"]] * len(outputs))
        self.assertEqual(list(self.folder.rglob("stolen*")), [])

    def test_the_photograph_itself_is_not_replaced(self):
        photograph, = self.photographs(1)
        content = photograph.read_bytes()
        job = {"version": 1, "kind": "job", "id": "x", "photograph": str(photograph), "output": str(photograph),
               "sha256": hashlib.sha256(content).hexdigest(), "options": {"preset": ["de-passport"]}}
        self.collect()  # makes the queue
        (self.folder / "queue/jobs/x.0.json").write_text(json.dumps(job))
        (self.folder / "out/report.jsonl").unlink()
        self.expect(self.outcome(), "bad_job")
        self.assertEqual(photograph.read_bytes(), content)

    def test_hostile_jobs(self):
        """Jobs that somebody wrote by hand: each is answered or buried, and the worker lives."""
        photograph, = self.photographs(1)
        good = {"version": 1, "kind": "job", "photograph": str(photograph), "output": f"{self.folder}/out/a.jpg",
                "sha256": hashlib.sha256(photograph.read_bytes()).hexdigest(), "options": {"preset": ["de-passport"]}}
        changes = [{"options": {"preset": ["none-such"]}}, {"options": {"size": ["35x45mm"], "no-such": ["1"]}},
                   {"options": {"preset": ["de-passport"], "format": ["png"]}}, {"options": {"output": ["/etc/x"]}},
                   {"output": f"{self.folder}/out/"}, {"output": f"{self.folder}/out/.."},
                   {"output": f"{self.folder}/out/a.gif"}, {"output": f"{self.folder}/out/{'n' * 300}.jpg"},
                   {"photograph": "/dev/zero"}, {"photograph": str(self.folder)}, {"photograph": "https://[::1"},
                   {"photograph": "/" + "x/" * 1500}, {"sha256": "0" * 64}, {"sha256": "../.."}, {"output": "x.jpg"}]
        self.collect()
        for i, change in enumerate(changes):
            job = json.dumps({**good, "id": f"job-{i:02}", **change})
            (self.folder / f"queue/jobs/job-{i:02}.0.json").write_text(job)
        self.drain()
        lines = self.collect(status=1)
        self.assertEqual(len(lines), len(changes))
        self.assertEqual({line["status"] for line in lines}, {"failed"})
        self.assertEqual(list((self.folder / "out").iterdir()), [self.folder / "out/report.jsonl"])
        self.assert_queue_is_empty()

    def test_destination_full(self):
        self.photographs(1)
        self.submit("in", "-o", "out", *self.preset)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))

        self.expect(self.outcome(preexec_fn=limit), "", "File too large", tried=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "none", self.folder / "out"],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no small disk may be mounted here")
        self.addCleanup(subprocess.run, ["umount", self.folder / "out"], check=True)
        self.submit("in", "-o", "out", *self.preset)
        self.drain()
        line, = self.collect(status=1, report="report.jsonl")
        self.assertEqual(line["reasons"], ["gave_up"])
        self.assertIn("No space left", line["message"])
        self.assertEqual(list((self.folder / "out").iterdir()), [])


class Addresses(QueueRun):
    def setUp(self):
        super().setUp()
        self.asked = asked = []
        content = self.photograph.read_bytes()

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def do_GET(self):
                asked.append(self.path)
                name = self.path.split("/")[-1].split("?")[0]
                if name == "slow.png":
                    time.sleep(3)
                status = {"away.png": 302, "gone.png": 404, "busy.png": 503}.get(name, 200)
                body = content if name == "good.png" else b"x" * (1_100_000 if name == "large.png" else 10)
                self.send_response(status)
                if status == 302:
                    self.send_header("Location", "/in/good.png")
                if name != "large.png":
                    self.send_header("Content-Length", str(len(body)))
                else:
                    self.close_connection = True
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        self.address = f"http://127.0.0.1:{server.server_port}"

    def test_addresses(self):
        digest = hashlib.sha256(self.photograph.read_bytes()).hexdigest()
        expected = {"in/good.png?key=1": "", "in/away.png": "not_served", "in/gone.png": "not_served",
                    "in/large.png": "file_too_large", "in/busy.png": "gave_up",
                    "in/other.png": "changed_photograph", "secret.png": "not_allowed", "int/secret.png": "not_allowed"}
        self.submit_lines(*[{"photograph": f"{self.address}/{name}", "sha256": digest} for name in expected])
        said = self.submit("--jsonl", "-", "-o", "out", *self.preset, status=2,
                           input=json.dumps({"photograph": f"{self.address}/in/../secret.png", "sha256": digest}))
        self.assertIn("is no address", said)
        environment = {**os.environ, "http_proxy": "http://127.0.0.1:9", "HTTP_PROXY": "http://127.0.0.1:9"}
        self.drain("--read-from", f"{self.address}/in", "--max-file", "1", env=environment)
        lines = {line["input"].removeprefix(self.address + "/"): line for line in self.collect(status=1)}
        self.assertEqual({name: "".join(line["reasons"][:1]) for name, line in lines.items()
                          if line["status"] == "failed"}, {name: why for name, why in expected.items() if why})
        self.assertEqual(lines["in/good.png?key=1"]["status"], "done")
        self.assertEqual([path for path in self.asked if "secret" in path], [])
        self.assertEqual(self.asked.count("/in/good.png"), 0, "the redirect was followed")
        self.assertEqual(self.asked.count("/in/busy.png"), 3)
        self.run_program("make", self.photograph, "-o", "plain.jpg", *self.preset)
        self.assertEqual((self.folder / "out/good.jpg").read_bytes(), (self.folder / "plain.jpg").read_bytes())

    def test_a_server_that_takes_too_long(self):
        self.submit_lines({"photograph": f"{self.address}/in/slow.png", "sha256": "0" * 64})
        line = self.outcome("--read-from", f"{self.address}/in", "--timeout", "1")
        self.assertEqual(line["reasons"], ["gave_up"])
        self.assertIn("cannot be fetched", line["message"])


class Desk(QueueRun):
    def test_collect_goes_on_where_it_was_killed(self):
        self.photographs(3)
        self.submit("in", "-o", "out", *self.preset)
        self.drain()
        answers = self.folder / "queue/answers"
        shutil.copytree(answers, self.folder / "kept")
        report = self.folder / "out/report.jsonl"
        self.collect()
        text = report.read_bytes()
        # Killed between a line and the forgetting of its answer, and in the middle of a line.
        for torn in (b"", text[:70]):
            shutil.copytree(self.folder / "kept", answers, dirs_exist_ok=True)
            with open(report, "ab") as file:
                file.write(torn)
            self.collect("--wait")
            self.assertEqual(report.read_bytes(), text)
        # The same photographs made again say nothing new.
        self.submit("in", "-o", "out", *self.preset)
        self.drain()
        self.collect("--expect", "3")
        self.assertEqual(report.read_bytes(), text)
        # A line of the last answer alone is missing.
        report.write_bytes(b"".join(text.splitlines(keepends=True)[:2]))
        shutil.copytree(self.folder / "kept", answers, dirs_exist_ok=True)
        self.collect()
        self.assertEqual(sorted(report.read_bytes().splitlines()), sorted(text.splitlines()))
        self.assert_queue_is_empty()

    def test_collect_is_killed_among_many_answers(self):
        self.collect()
        count = 1000
        for i in range(count):
            answer = {"version": 1, "kind": "answer", "id": f"a{i}", "photograph": f"/in/{i}.jpg",
                      "output": f"/out/{i}.jpg", "status": "done", "message": "", "reasons": [],
                      "measures": {"bytes": i}, "seconds": 0.5, "options": "o"}
            (self.folder / f"queue/answers/a{i}.json").write_text(json.dumps(answer))
        report = self.folder / "out/report.jsonl"
        # Two at one report would tear each other's lines.
        with open(report) as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            self.assertIn("another program", self.run_program("collect", *self.queue, "--report", report, status=2))
        for lines in (1, 100):
            command = [self.program, "collect", *self.queue, "--report", report, "--expect", str(count)]
            with subprocess.Popen(command, stdout=subprocess.DEVNULL) as collect:
                wait_for(lambda: report.read_bytes().count(b"\n") >= lines, step=0.001)
                collect.kill()
        lines = self.collect("--expect", count)
        self.assertEqual(sorted(line["measures"]["bytes"] for line in lines), list(range(count)))
        self.assert_queue_is_empty()

    def test_submit_is_interrupted_and_killed(self):
        names = [self.folder / "in" / f"{i}.png" for i in range(600)]
        for name in names:
            name.write_text(name.name)  # it is the workers who see whether these are photographs
        jobs = self.folder / "queue/jobs"
        for number, status in ((signal.SIGINT, 1), (signal.SIGKILL, -signal.SIGKILL)):
            before = len(list(jobs.glob("*"))) if jobs.exists() else 0
            process = subprocess.Popen([self.program, "submit", *self.queue, "in", "-o", "out", *self.preset],
                                       cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            wait_for(lambda: jobs.exists() and len(list(jobs.glob("*"))) > before + 20)
            process.send_signal(number)
            said = process.communicate(timeout=TIMEOUT)[0]
            self.assertEqual(process.returncode, status, said)
            there = len(list(jobs.glob("*")))
            self.assertLess(there, len(names))
            if number == signal.SIGINT:
                self.assertIn(f"{there} jobs handed in, {len(names) - there} not handed in\n", said)
            for job in jobs.glob("*"):
                json.loads(job.read_text())
        said = self.submit("in", "-o", "out", *self.preset)
        self.assertIn(f"{len(names) - there} jobs handed in, {there} already there\n", said)
        self.assertEqual(len(list(jobs.glob("*"))), len(names))

    def test_lists_and_json_lines(self):
        first, second, third = self.photographs(3)
        said = self.submit("--list", "-", "-o", "out", *self.preset, input=f"{first}\n\n{second}\n")
        self.assertIn("2 jobs handed in", said)
        self.submit_lines({"photograph": str(third), "output": "out/own.png", "options": {"preset": "us-passport"}},
                          {"photograph": str(third), "options": {"format": "png"}})
        self.drain()
        lines = self.collect(status=0)
        self.assertEqual({pathlib.Path(line["output"]).name: line["options"].split(" ", 2)[2] for line in lines},
                         {"p00.jpg": "--preset=de-passport", "p01.jpg": "--preset=de-passport",
                          "own.png": "--preset=us-passport", "p02.png": "--preset=de-passport --format=png"})
        self.assertEqual((self.folder / "out/own.png").read_bytes()[:4], b"\x89PNG")

    def test_what_is_refused_before_anything_is_tried(self):
        photograph, = self.photographs(1)
        line = json.dumps({"photograph": str(photograph)}) + "\n"
        for arguments, text, words in [
                (["in", "-o", "out"], "", "preset"),
                (["in", "-o", "out", "--preset", "none"], "", "none"),
                (["in", "-o", "in", "--format", "png", *self.preset], "", "replace that photograph"),
                (["none/*.jpg", "-o", "out", *self.preset], "", "no file matches"),
                (["in", *self.preset], "", "--output"),
                (["-o", "out", *self.preset], "", "photographs are required"),
                (["--jsonl", "-", *self.preset], "[]\n", "line 1: is no JSON object"),
                (["--jsonl", "-", *self.preset], '{"photo": "x"}\n', '"photo" is unknown'),
                (["--jsonl", "-", "-o", "out"], line.replace("}", ', "options": {"no-such": 1}}'), "no-such"),
                (["--jsonl", "-", *self.preset], line.replace("}", ', "output": "a.gif"}'), ".jpg or .png"),
                (["--jsonl", "-", *self.preset], line.replace("}", ', "output": "a.jpg"}') * 2, "of two photographs"),
                (["--jsonl", "-", "-o", "out", *self.preset], '{"photograph": "https://a.example/b.jpg"}\n', "sha256")]:
            with self.subTest(words=words):
                self.assertIn(words, self.submit(*arguments, status=2, input=text))
        self.assertFalse((self.folder / "queue").exists())
        self.assertIn("no such file", self.submit("in", "in/none.png", "-o", "out", *self.preset, status=1))

    def test_queues_and_options_that_are_none(self):
        for arguments, words in [([], "--queue is required"), (["--queue", "folder:"], "folder's name"),
                                 (["--queue", "redis://x"], "is no queue"),
                                 (["--queue", "folder:/dev/null/x"], "cannot"),
                                 (["--queue", "amqps://me:secret@host/x"], "has a password"),
                                 ([*self.queue, "--read-from", "none"], "--read-from"),
                                 ([*self.queue, "--read-from", "https://host/../x"], "is no address"),
                                 ([*self.queue, "--write-to", "https://host/x"], "is no folder"),
                                 ([*self.queue, "--config", "none"], "cannot be read"),
                                 ([*self.queue, "--jobs", "0"], "--jobs")]:
            with self.subTest(words=words):
                said = self.run_program("work", *arguments, status=2)
                self.assertIn(words, said)
                self.assertNotIn("secret", said)
        for text, words in [("jobs = many\n", "--jobs"), ("no-such = 1\n", "no-such"), ("config = 'x'\n", "config")]:
            (self.folder / "work.toml").write_text(text)
            self.assertIn(words, self.run_program("work", *self.queue, "--config", "work.toml", status=2))
        self.assertIn("--report", self.run_program("collect", *self.queue, status=2))
        (self.folder / "note.txt").write_text("Dear Sir or Madam,\n")
        self.assertIn("not a report", self.run_program("collect", *self.queue, "--report", "note.txt", status=2))
        self.assertEqual((self.folder / "note.txt").read_text(), "Dear Sir or Madam,\n")

    def test_a_file_of_options(self):
        self.photographs(2)
        self.submit("in", "-o", "out", *self.preset)
        (self.folder / "work.toml").write_text(
            f'queue = "folder:{self.folder}/queue"\nread-from = ["in"]\nwrite-to = ["nowhere"]\n'
            "jobs = 1\ndrain = true\n")
        self.run_program("work", "--config", "work.toml", "--write-to", "out")
        self.assertEqual([line["status"] for line in self.collect()], ["done"] * 2)


if __name__ == "__main__":
    QueueRun.program, QueueRun.photograph = (pathlib.Path(name).resolve() for name in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
