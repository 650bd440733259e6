"""Veldra: a Chinese word segmenter.

    >>> import veldra
    >>> seg = veldra.Segmenter()
    >>> seg.cut("今天天气很好。")
    ['今天', '天气', '很', '好', '。']

Segmenter(data=None, stages=None, user_dict=None) loads the lexical data
once; cut, tag, cut_many and is_stop_word take and give str. One Segmenter
may be used from several threads at once (see help(veldra.Segmenter)).
`python3 -m veldra.dask WORKDIR` segments a work directory on a Dask
cluster, as `veldra batch WORKDIR` does on one machine.
"""

from veldra._veldra import COMMAND_LINE_STAGES, Segmenter, find_data

__all__ = ["Segmenter", "find_data", "COMMAND_LINE_STAGES"]
