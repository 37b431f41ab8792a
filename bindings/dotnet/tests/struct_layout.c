/* zvk_dotnet_struct_layout: prints the size and field offsets of
 * SolsticeNative's records as this compiler lays them out, one
 * "name value" line each, for the binding's layout test. Built for the
 * 64-bit and (with -m32) the 32-bit word size. */
#include <stddef.h>
#include <stdio.h>

#include "solstice/solstice_native.h"

#define ZVK_PRINT(name, value) printf("%s %u\n", name, (unsigned)(value))

int main(void) {
  ZVK_PRINT("pointer", sizeof(void*));
  ZVK_PRINT("ChunkRecord", sizeof(ChunkRecord));
  ZVK_PRINT("ChunkRecord.weakKey", offsetof(ChunkRecord, weakKey));
  ZVK_PRINT("ChunkRecord.digest", offsetof(ChunkRecord, digest));
  ZVK_PRINT("ChunkRecord.length", offsetof(ChunkRecord, length));
  ZVK_PRINT("ChunkMatch", sizeof(ChunkMatch));
  ZVK_PRINT("ChunkMatch.digest", offsetof(ChunkMatch, digest));
  ZVK_PRINT("ChunkMatch.offset", offsetof(ChunkMatch, offset));
  return 0;
}
