// Replaced by the chunker and the per-file and batch processing.
namespace veldra {}
