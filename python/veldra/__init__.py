"""Veldra: a Chinese word segmenter (the same words as `veldra segment`).

    >>> import veldra
    >>> seg = veldra.Segmenter()            # loads the data once
    >>> seg.cut("今天天气很好。")
    ['今天', '天气', '很', '好', '。']
    >>> seg.tag("今天天气很好。")[:2]
    [('今天', 'nt'), ('天气', 'n')]
    >>> seg.cut_many(["第一篇。", "第二篇。"])  # one call, GIL released
    [['第一', '篇', '。'], ['第二', '篇', '。']]

Corpus-adaptive segmentation: seg.learn_words(texts) gives the words a
collection of texts holds that the data lacks (and writes them as a user
dictionary with word_list=PATH); seg.adapted(texts, PATH) is a Segmenter
with them added.

Segmenter(data=None, stages=None, user_dict=None)
    data: the data folder (default: as the command line finds it, see
    find_data()); stages: the stage mask, 0 to 255 (default 255); user_dict:
    your own word lists. Methods cut, tag, cut_many, is_stop_word take and
    give str; properties data, stages, user_dicts say what was loaded.
Threads: one Segmenter serves any number of threads at once.
Processes: a Segmenter pickles as what it was made from and loads once per
    process, so seg.cut can go to multiprocessing, ProcessPoolExecutor,
    joblib (scikit-learn's n_jobs) or Dask as it is.
find_data(data=None): which data folder is used and why.
__version__: the version, the same as `veldra --version`.
`python3 -m veldra.dask WORKDIR` segments a work directory on a Dask
cluster, as `veldra batch WORKDIR` does on one machine.

Recipes (scikit-learn, pandas, Dask, multiprocessing): docs/python.md.
"""

from veldra import _veldra
from veldra._segmenter import MissingModelWarning, Segmenter, find_data

COMMAND_LINE_STAGES = _veldra.COMMAND_LINE_STAGES
__version__ = _veldra.__version__

__all__ = ["Segmenter", "find_data", "MissingModelWarning",
           "COMMAND_LINE_STAGES"]
