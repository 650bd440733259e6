// RenderTag: turns a part-of-speech tag handle into the text of the output
// tag set ("nr" -> "nh", "t" -> "nt", ...); "@" for any other handle.
// Stateless; thread-safe.
#ifndef VELDRA_ENGINE_FACADE_RENDER_TAG_H_
#define VELDRA_ENGINE_FACADE_RENDER_TAG_H_

namespace veldra {

// `out` must hold at least 3 bytes. Always true.
bool RenderTag(char* out, int tag);

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_RENDER_TAG_H_
