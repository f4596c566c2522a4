// A check of the chunk layout of WAV, RF64 and AIFF files before libsndfile
// parses them. The library trusts the sizes it reads: a "LIST" chunk that
// claims more than the file holds sends it into a loop that runs for
// minutes. Files whose chunks do not fit the file are therefore not handed
// to it.
//
// Each chunk after the form type must have a printable id and end within
// the file; "LIST" chunks must hold whole sub-chunks. Only the sound data
// ("data", "SSND") may run past the end, as in a cut or streamed file, and
// the walk ends there; zeros after the sound data are padding. A chunk of
// odd size is followed by its pad byte (AIFF always; WAV when the header
// one byte further is the one that looks right). FLAC and Ogg streams are
// not chunked and pass.
#pragma once

#include "ByteStream.h"

bool ChunksFitTheFile(ByteStream& stream);
