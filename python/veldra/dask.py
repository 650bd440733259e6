"""python3 -m veldra.dask WORKDIR [--scheduler tcp://HOST:8786] [options]

Segments a work directory laid out as for `veldra batch` on a Dask cluster
and writes the same Split tree beside it, byte for byte, as `veldra batch`
with the same options. The layout (classes, documents, output names,
summaries) and the work on each document are the batch's own, from the
compiled module; this driver only hands documents to the workers as tasks
and gathers the summary lines in document order.

Every worker process loads one DocumentProcessor (the data, once) and keeps
it for every task it runs. The workers read the documents and write their
outputs themselves (through temporary names renamed into place), so the
work directory, its Split folder, the data folder and the user dictionaries
must be at the same paths on every worker (a shared file system). A worker
that dies mid-run costs nothing but time: its tasks run again elsewhere and
rewrite the same outputs.

With --adapt the run is corpus-adaptive, as `veldra batch --adapt`: a first
round of tasks gathers every document's candidate words, the client adds
them up in document order (so the words kept do not depend on the number
of workers), chooses the words and writes Split/discovered-words.txt, and
the second round segments with that list as one more user dictionary.
"""

import argparse
import asyncio
import logging
import os
import signal
import socket
import sys
import threading
import time

from veldra import _veldra

PROGRAM = "veldra.dask"

# Per worker process: the loaded processors by configuration. A worker
# loads its data once, on its first task, and keeps it.
_processors = {}
_processors_lock = threading.Lock()


def _processor(config):
    with _processors_lock:
        processor = _processors.get(config)
        if processor is None:
            data, stages, user_dicts, user_dict_encoding = config
            processor = _veldra.DocumentProcessor(
                data, stages, list(user_dicts), user_dict_encoding)
            _processors[config] = processor
        return processor


def _load(config):
    """Loads the worker's processor; returns the missing role files."""
    return _processor(config).missing_model_files()


def _gather_documents(config, options, jobs):
    """A task of an adaptive run's first pass: per document of a few, the
    bytes read and its candidate words."""
    return _processor(config).gather(jobs, *options)


def _segment_documents(config, options, jobs):
    """A task: segments a few documents, writing their outputs; returns per
    document (summary line, bytes read, warnings, failed)."""
    return _processor(config).process(jobs, *options)


class _Parser(argparse.ArgumentParser):
    """Usage errors as `veldra` gives them: one line naming the option and
    pointing to --help, exit 2."""

    def error(self, message):
        _error("%s (see --help)" % message)
        sys.exit(2)


def _whole_number(text):
    """A whole number as `veldra` reads one: decimal digits (leading zeros
    allowed) or 0x and hexadecimal digits; no sign, no blanks."""
    digits, base = text, 10
    if len(text) > 2 and text[:2] in ("0x", "0X"):
        digits, base = text[2:], 16
    allowed = "0123456789abcdefABCDEF"[:10 if base == 10 else 22]
    if not digits or any(c not in allowed for c in digits):
        raise argparse.ArgumentTypeError("not a whole number: '%s'" % text)
    return int(digits, base)


def _scheduler_address(text):
    """A scheduler's address, [SCHEME://]HOST:PORT; its host and port."""
    from distributed.comm.addressing import get_address_host_port
    try:
        host, port = get_address_host_port(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(
            "'%s' is not a scheduler address like tcp://HOST:8786 (%s)"
            % (text, e)) from None
    if not host or not 0 < port < 65536:
        raise argparse.ArgumentTypeError(
            "'%s' is not a scheduler address like tcp://HOST:8786" % text)
    return host, port


def _parse(argv):
    parser = _Parser(
        prog="python3 -m veldra.dask",
        description="Segments every .txt document of every class folder of "
        "WORKDIR into Split/<class>/<title>_cla.txt beside WORKDIR and "
        "gathers each class into Split/<class>.txt, on a Dask cluster: the "
        "same tree as `veldra batch WORKDIR` with the same options.",
        epilog="Exit status: 0 done, 1 the run failed (the scheduler cannot "
        "be reached, the data cannot be loaded, a document could not be "
        "processed or a task gave no result in time), 2 bad usage "
        "(a malformed --scheduler address, a bad user dictionary), 130 "
        "interrupted.")
    parser.add_argument("work_dir", metavar="WORKDIR")
    parser.add_argument(
        "--scheduler", metavar="ADDRESS",
        help="the Dask scheduler, e.g. tcp://HOST:8786 (default: a local "
        "cluster of --workers worker processes on 127.0.0.1)")
    parser.add_argument(
        "--workers", type=_whole_number, metavar="N",
        help="worker processes of the local cluster (default: the number "
        "of cores)")
    parser.add_argument("--keep-stop-words", action="store_true",
                        help="keep stop words (they are removed by default)")
    parser.add_argument("--tags", action="store_true",
                        help="write word/tag with a one-letter tag")
    parser.add_argument(
        "--stages", type=_whole_number, metavar="MASK",
        default=_veldra.COMMAND_LINE_STAGES,
        help="1 tagging, 2 place names, 4 person names, 8 transliterated "
        "names, 16 unknown ordinary words, 64 the joint decision of both "
        "word models (default %(default)s)")
    parser.add_argument("--data", metavar="DIR",
                        help="data folder (default: found as `veldra batch` "
                        "finds it)")
    parser.add_argument(
        "--encoding", default="auto", metavar="ENC",
        help="auto (default), gbk or utf-8, as `veldra batch --encoding`")
    parser.add_argument("--user-dict", action="append", default=[],
                        metavar="FILE",
                        help="add the words of FILE; may be given more than "
                        "once")
    parser.add_argument(
        "--adapt", action="store_true",
        help="learn the corpus's own words first: a first pass gathers the "
        "words the segmenter proposes, keeps those with enough evidence "
        "over the corpus, writes them to Split/discovered-words.txt and "
        "segments with them in a second pass, as `veldra batch --adapt`")
    parser.add_argument("--group", type=_whole_number, default=0, metavar="N",
                        help="documents per task (default: chosen from the "
                        "number of documents and workers)")
    parser.add_argument("--timeout", type=float, default=3600, metavar="S",
                        help="give up when a task's result takes longer "
                        "than S seconds (default 3600)")
    parser.add_argument("--quiet", "-q", action="store_true",
                        help="print nothing but errors and warnings")
    parser.add_argument("--verbose", "-v", action="store_true",
                        help="say which data folder is used")
    args = parser.parse_args(argv)
    if args.scheduler is not None:
        try:
            _scheduler_address(args.scheduler)
        except argparse.ArgumentTypeError as e:
            parser.error("--scheduler: %s" % e)
    if not 0 <= args.stages <= _veldra.ALL_STAGES:
        parser.error("--stages takes a mask from 0 to %d, not %d"
                     % (_veldra.ALL_STAGES, args.stages))
    if args.encoding.lower() not in ("auto", "gbk", "gb18030", "utf-8",
                                     "utf8"):
        parser.error("--encoding takes auto, gbk, gb18030 or utf-8, not '%s'"
                     % args.encoding)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers needs a number from 1 up")
    if args.group < 0:
        parser.error("--group needs a number from 1 up")
    if not args.timeout > 0:
        parser.error("--timeout needs a number of seconds above 0")
    return args


def _warn(message):
    """Prints a warning naming its file (bytes as the file system has them)."""
    if isinstance(message, str):
        message = message.encode("utf-8", "surrogateescape")
    sys.stderr.flush()
    sys.stderr.buffer.write(b"%s: warning: %s\n" % (PROGRAM.encode(), message))
    sys.stderr.buffer.flush()


def _error(message):
    print("%s: %s" % (PROGRAM, message), file=sys.stderr, flush=True)


def _duration(seconds):
    s = int(seconds + 0.5)
    if s >= 3600:
        return "%d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60)
    return "%d:%02d" % (s // 60, s % 60)


class _Progress:
    """Progress on stderr as `veldra batch` shows it: on a terminal one line
    redrawn in place at most ten times a second; otherwise a plain line
    every ten seconds."""

    def __init__(self, quiet, total, pass_label=""):
        self.quiet = quiet
        self.pass_label = pass_label
        self.terminal = sys.stderr.isatty()
        self.start = self.last = time.monotonic()
        self.total = total
        self.done = 0
        self.bytes = 0
        self.failures = 0
        self.drawn = False

    def warn(self, message):
        self.clear()
        _warn(message)

    def document(self, nbytes):
        self.done += 1
        self.bytes += nbytes
        if self.quiet:
            return
        now = time.monotonic()
        finished = self.done == self.total
        if self.terminal:
            if now - self.last < 0.1 and not finished:
                return
        elif now - self.last < 10:
            return
        self.last = now
        elapsed = now - self.start
        rate = self.done / elapsed if elapsed > 0 else 0
        left = (self.total - self.done) / rate if rate > 0 else 0
        line = "%s%u/%u documents, %.1f MB, %.2f MB/s, %s left" % (
            self.pass_label, self.done, self.total, self.bytes / 1e6,
            self.bytes / 1e6 / elapsed if elapsed > 0 else 0.0,
            _duration(left))
        if self.terminal:
            sys.stderr.write("\r\033[K" + line)
            self.drawn = True
        else:
            sys.stderr.write("%s: %s\n" % (PROGRAM, line))
        sys.stderr.flush()

    def clear(self):
        if self.drawn:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()
            self.drawn = False


def _groups(jobs, size):
    return [jobs[i:i + size] for i in range(0, len(jobs), size)]


class _Unreachable(Exception):
    """The scheduler cannot be reached (one line to show)."""


def _start_client(args):
    # Imported here so that `--help` and bad usage need no Dask.
    from distributed import Client, LocalCluster
    if args.scheduler:
        host, port = _scheduler_address(args.scheduler)
        # Checked first: Dask itself retries a refused connection until its
        # timeout and then says so in a long traceback.
        try:
            socket.create_connection((host, port), timeout=10).close()
        except OSError as e:
            raise _Unreachable("cannot reach the scheduler %s: %s"
                               % (args.scheduler, e.strerror or e)) from None
        try:
            return Client(args.scheduler, timeout=30), None
        except (OSError, TimeoutError) as e:
            raise _Unreachable("cannot connect to the scheduler %s: %s"
                               % (args.scheduler, e)) from None
    workers = args.workers or len(os.sched_getaffinity(0))
    # The worker processes ignore Ctrl-C (they inherit SIGINT ignored):
    # the driver alone stops the run, and closes them.
    previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1,
                               processes=True, host="127.0.0.1",
                               dashboard_address=None)
    finally:
        signal.signal(signal.SIGINT, previous)
    return Client(cluster, timeout=60), cluster


def _close(client, cluster):
    try:
        client.close(timeout=30)
    finally:
        if cluster is not None:
            cluster.close(timeout=30)


def _check_data(config):
    """Loads the data as every worker will, before any cluster starts;
    returns the warnings about missing model files."""
    return _processor(config).missing_model_files()


def _quiet_dask():
    """After Ctrl-C: what Dask would log while its cluster goes down is of
    no use to anyone; the run says "interrupted" and that is all."""
    logging.getLogger("distributed").setLevel(logging.CRITICAL + 1)


def _remove_if_empty(folder):
    try:
        os.rmdir(folder)
    except OSError:
        pass


def run(args):
    """The run; returns the exit status."""
    detect = args.encoding == "auto"
    encoding = "gbk" if detect else args.encoding
    data_dir, source = _veldra.find_data_for_command_line(args.data or "")
    data_dir = os.path.abspath(data_dir)
    if args.verbose:
        _error("data folder %s (%s)" % (data_dir, source))
    if not os.path.isdir(data_dir):
        _error("Data目录加载失败！ data folder %s (%s): no such directory"
               % (data_dir, source))
        return 1
    user_dicts = tuple(os.path.abspath(p) for p in args.user_dict)
    # User dictionaries are UTF-8 unless --encoding gbk is given.
    user_dict_encoding = "gbk" if encoding == "gbk" and not detect else "utf-8"
    if user_dicts:
        # Checked before the work directory is touched: a bad line stops
        # the run with nothing segmented.
        try:
            _veldra.check_user_dicts(list(user_dicts), user_dict_encoding,
                                     data_dir)
        except FileNotFoundError as e:
            _error("Data目录加载失败！ %s" % e)
            return 1
        except ValueError as e:
            for line in str(e).splitlines():
                _error(line)
            return 2

    config = (data_dir, args.stages, user_dicts, user_dict_encoding)
    try:
        missing = _check_data(config)
    except (FileNotFoundError, ValueError) as e:
        _error("Data目录加载失败！ %s" % e)
        return 1
    finally:
        # The driver segments nothing: its copy of the data goes.
        _processors.clear()

    split = os.path.join(
        os.path.dirname(os.path.abspath(args.work_dir).rstrip("/")), "Split")
    split_existed = os.path.lexists(split)
    try:
        scan = _veldra.scan_work_dir(os.fsencode(args.work_dir))
    except (FileNotFoundError, ValueError) as e:
        _error(str(e))
        return 1
    if not args.quiet:
        print(scan.status, flush=True)
    work_dir = os.fsdecode(scan.work_dir)
    if scan.class_count == 0:
        _error("no class folders in %s (every sub-folder of the work "
               "directory is a class)" % work_dir)
        return 1
    if scan.doc_total == 0:
        _error("no .txt documents in the class folders of %s; nothing "
               "written" % work_dir)
        return 1

    try:
        client, cluster = _start_client(args)
    except _Unreachable as e:
        if not split_existed:
            _remove_if_empty(os.fsdecode(scan.output_dir))
        _error(str(e))
        return 1
    try:
        return _run_on(client, args, scan, config, detect, encoding, missing)
    except KeyboardInterrupt:
        _quiet_dask()
        raise
    finally:
        _close(client, cluster)


def _run_on(client, args, scan, config, detect, encoding, missing):
    # Every worker loads its data before any document is planned, as the
    # batch loads before it lists the documents.
    try:
        workers = len(client.run(_load, config))
    except (FileNotFoundError, ValueError) as e:
        _error("Data目录加载失败！ %s" % e)
        return 1
    if args.verbose:
        _error("%d worker%s" % (workers, "" if workers == 1 else "s"))
    plan = _veldra.plan_run(scan, detect, encoding, detect)
    jobs = plan["jobs"]
    size = args.group or max(1, min(16, len(jobs) // (8 * max(workers, 1))))
    groups = _groups(jobs, size)
    discovered = None
    if args.adapt:
        config, discovered, lost = _discover(client, args, scan, config,
                                             detect, plan, groups)
        if config is None:
            return 1
    progress = _Progress(args.quiet, len(jobs),
                         "pass 2 of 2: " if args.adapt else "")
    for warning in list(missing) + plan["warnings"]:
        progress.warn(warning)
    progress.failures += plan["failures"]
    if discovered is not None:
        for warning in lost:
            progress.warn(warning)
        progress.failures += len(lost)

    options = (not args.keep_stop_words, args.tags, detect,
               plan["output_encoding"])
    futures = client.map(_segment_documents, [config] * len(groups),
                         [options] * len(groups), groups, pure=False)
    # Results in document order: the summaries are written class by class
    # as their documents come in.
    results = []

    def take(i):
        while len(results) <= i:
            k = len(results) // size
            future = futures[k]
            try:
                group = future.result(timeout=args.timeout)
            except (TimeoutError, asyncio.TimeoutError):
                # Given up: its documents count as failed, with empty lines
                # in their summaries; the other tasks go on.
                future.cancel()
                group = [(b"", 0, [], True)] * len(groups[k])
                progress.warn(
                    "gave up on %d document%s from %s: no result within "
                    "%g s (--timeout); their summary lines are empty"
                    % (len(groups[k]), "" if len(groups[k]) == 1 else "s",
                       os.fsdecode(groups[k][0][0]), args.timeout))
            else:
                future.release()
            results.extend(group)
        return results[i]

    for summary_path, count_line, first, count in plan["classes"]:
        lines = []
        for i in range(first, first + count):
            line, nbytes, warnings, failed = take(i)
            results[i] = None  # its line is kept only until its summary
            lines.append(line)
            if failed:
                progress.failures += 1
            for warning in warnings:
                progress.warn(warning)
            progress.document(nbytes)
        for warning in _veldra.write_summary(summary_path, count_line, lines):
            progress.warn(warning)
            progress.failures += 1
    progress.clear()

    seconds = time.monotonic() - progress.start
    if not args.quiet:
        print("分词完成！")
        print("%u documents, %u bytes in %.2f s (%.2f MB/s); output in %s" % (
            progress.done, progress.bytes, seconds,
            progress.bytes / 1e6 / seconds if seconds > 0 else 0.0,
            os.fsdecode(scan.output_dir)), flush=True)
        if discovered is not None:
            print("%u words discovered, in %s%s" % (
                discovered, os.fsdecode(scan.output_dir),
                _veldra.DISCOVERED_WORDS_FILE), flush=True)
    if progress.failures > 0:
        _error("%u file%s could not be read or written (see the warnings "
               "above)" % (progress.failures,
                           "" if progress.failures == 1 else "s"))
        return 1
    return 0


def _discover(client, args, scan, config, detect, plan, groups):
    """The first pass of an adaptive run: gathers the candidates of every
    document on the workers, adds them up here in document order, writes
    the word list and returns the configuration of the second pass (the
    list as one more user dictionary), the number of words kept and a
    warning for each task given up on, or (None, None, None) when there
    can be no list."""
    data_dir, stages, user_dicts, user_dict_encoding = config
    try:
        list_path = os.fsdecode(_veldra.discovered_words_path(scan))
    except ValueError as e:
        _error("no word list: %s" % e)
        return None, None, None
    options = (detect, plan["output_encoding"])
    futures = client.map(_gather_documents, [config] * len(groups),
                         [options] * len(groups), groups, pure=False)
    table = _veldra.CandidateTable()
    progress = _Progress(args.quiet, len(plan["jobs"]),
                         "pass 1 of 2, gathering words: ")
    lost = []
    for k, future in enumerate(futures):
        try:
            group = future.result(timeout=args.timeout)
        except (TimeoutError, asyncio.TimeoutError):
            # The words of its documents are missing from the list, so the
            # list is not what the batch would choose: the run fails.
            future.cancel()
            group = []
            lost.append(
                "gave up gathering words from %d document%s from %s: no "
                "result within %g s (--timeout); the word list lacks their "
                "words" % (len(groups[k]), "" if len(groups[k]) == 1 else "s",
                           os.fsdecode(groups[k][0][0]), args.timeout))
        else:
            future.release()
        for nbytes, candidates in group:
            table.add_document(candidates)
            progress.document(nbytes)
    progress.clear()
    try:
        kept = table.select_and_write(data_dir, stages, list(user_dicts),
                                      user_dict_encoding, list_path,
                                      user_dict_encoding)
    except OSError as e:
        _error("no word list: %s" % e)
        return None, None, None
    return (data_dir, stages, user_dicts + (list_path,),
            user_dict_encoding), kept, lost


def main(argv=None):
    args = _parse(sys.argv[1:] if argv is None else argv)
    try:
        return run(args)
    except KeyboardInterrupt:
        _quiet_dask()
        _error("interrupted")
        return 130


if __name__ == "__main__":
    # Run as `python3 -m veldra.dask`: the tasks must be this package's
    # functions (veldra.dask), not this __main__ module's, so that workers
    # import them and keep their loaded data between tasks.
    from veldra.dask import main as _main
    sys.exit(_main())
