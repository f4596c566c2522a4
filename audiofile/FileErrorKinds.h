// Every error the WAV reader and writer (TMWaveFile) and the converting
// input (TMacmMP3In) raise of their own, one row a kind: the step text the
// user reads, exactly as the table in FileErrorKinds.cpp spells it, and the
// exception class the kind raises. Texts that come with a failure (the
// system's, libsndfile's) are not kinds of their own.
//
// Some texts start or end with a space, or are empty: they are the texts
// users and scripts know, and are kept byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "FileErrors.h"

enum class FileErrorKind {
  NoStep,  // nothing under way yet
  HeaderNotOpen,
  RiffNotFound,
  WaveNotFound,
  Ds64NotFound,  // an RF64 form without the chunk of its sizes
  FormatChunkNotFound,
  FormatNotReadable,  // not 8 or 16-bit mono or stereo PCM whose sizes agree
  DataChunkNotFound,
  Stopped,
  BlockReadNotSixteenBit,
  BlockWriteNotSixteenBit,
  PropertyChangedWhileOpen,
  HeaderNotWritten,
  DataNotWritten,      // the samples after the header
  FormatNotConverted,  // a WAV format the converting input does not serve
  RateNotSupported,
  ByteRateNotSupported,
  NoMp3Frame,
};

enum class FileErrorClass { Filer, Read, Write };

// The step text of `kind`; `value` goes into the texts that name one.
std::string FileErrorText(FileErrorKind kind, std::uint32_t value = 0);

// The message of a failure in `file` during `step`: the system's text is
// added only when errno is set at this moment, so a check of ours that
// fails never shows a system text for "no error". The one place that rule
// lives.
ErrorParts FileErrorMessage(const std::string& file, std::string step);

// Raises `kind` for `file` with the class its row names.
[[noreturn]] void RaiseFileError(const std::string& file, FileErrorKind kind, std::uint32_t value = 0);
// Raises `message` as `as`.
[[noreturn]] void RaiseFileError(FileErrorClass as, ErrorParts message);
