"""Veldra: a Chinese word segmenter (the same words as `veldra segment`)."""

import os
from typing import Iterable, List, Optional, Sequence, Tuple, Union

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

__version__: str
"""The version, the same as `veldra --version`."""

COMMAND_LINE_STAGES: int
"""The stage mask used when none is given: 255, as the command line."""


class MissingModelWarning(UserWarning):
    """A model file of the data folder is missing: the stages that need it
    do nothing (the command line warns alike)."""


class Segmenter:
    """Loads the lexical data once; cuts str into words.

    One Segmenter may be used from any number of threads at once (the GIL
    is released while it segments). It pickles as what it was made from
    (data folder, stages, user dictionaries, as absolute paths); each
    process loads the data once on the first unpickling.
    """

    def __init__(self, data: Optional[_Path] = None,
                 stages: Optional[int] = None,
                 user_dict: Union[None, _Path, Iterable[_Path]] = None) -> None:
        """Loads the data folder `data` (default: as the command line finds
        it, see find_data()) with the stage mask `stages` (0 to 255, default
        255) and the user dictionaries `user_dict` (one path or several).

        Raises FileNotFoundError for a missing data folder, data file or
        user dictionary; ValueError for a damaged one (naming the file and
        every bad line) or a stage mask out of range; TypeError for an
        argument of the wrong type. Warns MissingModelWarning for a missing
        role file or word-formation model; RuntimeError when called again on
        a loaded Segmenter."""

    def cut(self, text: str) -> List[str]:
        """The words of `text`, line by line as `veldra segment` cuts its
        input lines; blanks are dropped."""

    def tag(self, text: str) -> List[Tuple[str, str]]:
        """The words of `text` with their part-of-speech tags as `veldra
        segment --tags` writes them: a list of (word, tag)."""

    def cut_many(self, texts: Iterable[str]) -> List[List[str]]:
        """cut() of every str of `texts` (an iterable of str, not a str),
        releasing the GIL once for them all."""

    def learn_words(self, texts: Iterable[str],
                    word_list: Optional[_Path] = None
                    ) -> List[Tuple[str, str, int, int]]:
        """The words a collection of texts (one str per document) holds that
        the data lacks, as (word, tag, occurrences, documents), sorted;
        written to `word_list` as a user dictionary when given."""

    def adapted(self, texts: Iterable[str], word_list: _Path) -> "Segmenter":
        """A Segmenter with the words learned from `texts` (written to
        `word_list`) as one more user dictionary."""

    def is_stop_word(self, word: str) -> bool:
        """Whether `word` is in the data's stop-word list."""

    @property
    def data(self) -> str:
        """The data folder loaded, as given or found."""

    @property
    def stages(self) -> int:
        """The stage mask in use."""

    @property
    def user_dicts(self) -> Tuple[str, ...]:
        """The user dictionaries loaded, as absolute paths."""


def find_data(data: Optional[_Path] = None) -> Tuple[str, str]:
    """The data folder Segmenter(data) loads and how it was chosen:
    (folder, how). `data` when given, else $VELDRA_DATA, ./data when it
    holds the data files, or the data installed with the module."""


__all__: Sequence[str]
