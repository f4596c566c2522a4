// The conversion stage of the converting input (TMacmMP3In), for every format
// that is converted, MP3 or not: MP3, WAV of any other format and the files
// libsndfile decodes. It holds one conversion stream from the source format
// to 16-bit PCM, or two when the decoder only works at the source's own rate
// (the second one converts the rate). It owns the step buffers and reports
// conversion errors through a hook, since the window shows them in message
// boxes and the command-line tool prints them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AudioConverter.h"
#include "Mp3Frame.h"
#include "WaveFormat.h"

class TMp3Data {
 public:
  // Shows a message with a caption to the user.
  using Reporter = std::function<void(const std::string& caption, const std::string& text)>;

  TMp3Data() = default;
  ~TMp3Data();
  TMp3Data(const TMp3Data&) = delete;
  TMp3Data& operator=(const TMp3Data&) = delete;

  FormatRecord SourceFormat;
  WaveFormat FinalFormat;
  WaveFormat TargetFormat;
  StreamHeader Header1;
  StreamHeader Header2;
  bool IsOpen = false;
  bool BuffersPrepared = false;
  std::uint32_t SourceSize = 0;
  Reporter OnReport;

  void SetMp3Format(const Mp3FrameHeader& header);
  int open();
  int buffOpen(std::uint32_t frames);
  // One step of the current source block. A failed step produces nothing.
  int convert();
  // Whether converted output waits in the streams beyond what the last
  // step's buffers took.
  bool HasWaitingOutput() const;
  // A step that hands out waiting output without taking source bytes and
  // without ending the streams; only when HasWaitingOutput().
  int convertWaiting();
  std::uint32_t ConvertedLength() const;
  std::uint8_t* SourceBuffer() { return sourceBuffer_.data(); }
  void SetSourceLength(std::uint32_t n) { Header1.SourceLength = n; }
  const std::uint8_t* OutputBuffer() const;
  void buffClose();
  void close();
  bool UsesTwoStreams() const { return static_cast<bool>(Stream2); }

  void ReportAcmError(const std::string& caption, int code) const;
  // The text ReportAcmError shows for a result code.
  static std::string AcmErrorText(int code);
  // The "MP3file Type Err" text for a source no stream can convert.
  static std::string FormatErrorText(const WaveFormat& source);

 private:
  ConversionHandle Stream1;
  ConversionHandle Stream2;
  std::vector<std::uint8_t> sourceBuffer_;
  std::vector<std::uint8_t> stage1Output_;
  std::vector<std::uint8_t> stage2Source_;
  std::vector<std::uint8_t> outputBuffer_;
};
