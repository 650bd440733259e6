"""veldra.Segmenter: the compiled segmenter with what Python code expects
of an object around it: pickling as what it was made from, warnings for
missing model files, clear errors for misuse.

A Segmenter pickles as (data folder, stages, user dictionaries), all paths
absolute. Unpickling loads that data once per process and hands the same
loaded Segmenter to every later unpickling of the same three, so a pool of
worker processes loads once per worker, not once per task.
"""

import os
import threading
import warnings

from veldra import _veldra

# Per process: Segmenters made by unpickling, by what they were made from.
_restored = {}
_restored_lock = threading.Lock()


class _NotLoaded:
    """The Segmenter of an instance whose __init__ never ran."""

    def __getattr__(self, name):
        if name.startswith("__"):  # asked by pydoc, copy, inspect
            raise AttributeError(name)
        raise TypeError("this Segmenter was made without __init__ and holds "
                        "no data: make it with veldra.Segmenter(...)")


def _absolute_paths(user_dict):
    """None, one path or an iterable of paths -> a tuple of absolute str."""
    if user_dict is None:
        return ()
    if isinstance(user_dict, (str, bytes)) or hasattr(user_dict, "__fspath__"):
        user_dict = [user_dict]
    elif not hasattr(user_dict, "__iter__"):
        raise TypeError("user_dict must be a path (str, bytes or os.PathLike) "
                        "or a list of paths, not %s" % type(user_dict).__name__)
    paths = []
    for path in user_dict:
        try:
            path = os.fsdecode(path)
        except TypeError:
            raise TypeError("user_dict must hold paths (str, bytes or "
                            "os.PathLike), not %s"
                            % type(path).__name__) from None
        paths.append(os.path.abspath(path))
    return tuple(paths)


class Segmenter:
    """Segmenter(data=None, stages=None, user_dict=None)

    Loads the lexical data once.
      data       the data folder (str, bytes or os.PathLike); default: found
                 as the `veldra` command line finds it ($VELDRA_DATA,
                 ./data, the data installed with the module); see
                 find_data().
      stages     the pipeline's stage mask, 0 to 255: 1 tagging, 2 place
                 names, 4 person names, 8 transliterated names, 16 unknown
                 ordinary words, 32 the trained tagger, 64 the joint
                 decision, 128 the trained path scorer (default 255, as
                 the command line; 7 gives the seed pipeline).
      user_dict  a user dictionary (UTF-8, one word a line: word
                 [frequency [tag]]) or a list of them.
    Raises FileNotFoundError for a missing data folder, data file or user
    dictionary, ValueError for a damaged one (naming the file and every bad
    line), TypeError or ValueError for an argument of the wrong kind.
    Missing role files or word-formation model are warned about
    (warnings.warn), as the command line warns.

    Every method takes and gives str. Text is cut line by line as `veldra
    segment` cuts the lines of its input: the words hold every non-blank
    character in order; characters that GBK cannot hold pass through as
    words of their own.

    Threads: one Segmenter may be used from any number of threads at once;
    the loaded data is shared and only read, every call borrows a segmenter
    of its own and releases the GIL while it segments.

    Processes: a Segmenter pickles as what it was made from (its data
    folder, stages and user dictionaries, as absolute paths), so it can be
    handed to multiprocessing, concurrent.futures, joblib or Dask; each
    process loads the data once, on the first unpickling, and reuses it.
    The paths must be valid where it is unpickled.
    """

    _core = _NotLoaded()

    def __init__(self, data=None, stages=None, user_dict=None):
        if "_core" in self.__dict__:
            raise RuntimeError(
                "this Segmenter is already loaded (%r); a Segmenter does not "
                "change once made: make a new one instead" % self)
        user_dicts = _absolute_paths(user_dict)
        core = _veldra.Segmenter(data, stages, list(user_dicts))
        for note in core.missing_model_files():
            warnings.warn(note, MissingModelWarning, stacklevel=2)
        self._core = core
        self._made_from = (os.path.abspath(core.data), core.stages, user_dicts)

    def cut(self, text):
        """The words of `text` (str), a list of str."""
        return self._core.cut(text)

    def tag(self, text):
        """The words of `text` with their part-of-speech tags as `veldra
        segment --tags` writes them: a list of (word, tag)."""
        return self._core.tag(text)

    def cut_many(self, texts):
        """cut() of every str of the iterable `texts` (not a str itself), as
        a list of lists; the GIL is released once for them all."""
        return self._core.cut_many(texts)

    def learn_words(self, texts, word_list=None):
        """Learns the words of a collection of texts, as `veldra batch
        --adapt` does in its first pass: `texts` is an iterable of str, one
        per document; the words the segmenter proposes are gathered over
        all of them and those with enough evidence kept (seen at least 3
        times in at least 2 documents, with steady edges...). Returns them
        as a list of (word, tag, occurrences, documents), sorted; with
        `word_list` (a path) also writes them there as a user dictionary.
        """
        return self._core.learn_words(texts, word_list)

    def adapted(self, texts, word_list):
        """A new Segmenter over the same data with the words learned from
        `texts` (learn_words) as one more user dictionary, written to
        `word_list` (a path): segment the same texts with it for the
        corpus-adaptive result. It pickles like any Segmenter, so the file
        must stay where it is."""
        self.learn_words(texts, word_list)
        data, stages, user_dicts = self._made_from
        return Segmenter(data, stages,
                         list(user_dicts) + [os.path.abspath(word_list)])

    def is_stop_word(self, word):
        """Whether `word` is in the data's stop-word list."""
        return self._core.is_stop_word(word)

    @property
    def data(self):
        """The data folder loaded, as given or found."""
        return self._core.data

    @property
    def stages(self):
        """The stage mask in use."""
        return self._core.stages

    @property
    def user_dicts(self):
        """The user dictionaries loaded: a tuple of absolute paths."""
        self._core.stages  # an instance without __init__ has none
        return self._made_from[2]

    def __repr__(self):
        if "_core" not in self.__dict__:
            return "<veldra.Segmenter without data>"
        data, stages, user_dicts = self._made_from
        return "veldra.Segmenter(data=%r, stages=%d, user_dict=%r)" % (
            data, stages, list(user_dicts))

    def __reduce__(self):
        self._core.stages  # an instance without __init__ cannot be pickled
        return (_restore, self._made_from)


class MissingModelWarning(UserWarning):
    """A model file of the data folder is missing: the stages that need it
    do nothing (the command line warns alike)."""


def _restore(data, stages, user_dicts):
    """A Segmenter made from these, loaded once per process."""
    key = (data, stages, tuple(user_dicts))
    with _restored_lock:
        segmenter = _restored.get(key)
        if segmenter is None:
            segmenter = Segmenter(data, stages, list(user_dicts))
            _restored[key] = segmenter
        return segmenter


def find_data(data=None):
    """The data folder Segmenter(data) loads and how it was chosen, as a
    pair (folder, how): `data` when given, else $VELDRA_DATA, ./data when
    it holds the data files, or the data installed with the module."""
    return _veldra.find_data(data)
