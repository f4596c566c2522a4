/*
 * Runs the conversion in steps: open sets up one stream, or two when the rate has to change
 * separately, buffOpen sizes and prepares the step buffers, and convert turns the bytes in the
 * source buffer into output that ConvertedLength measures. With two streams, the first one's
 * output is copied into the second one's source buffer. The stream headers point into the vectors
 * held here, so buffers are unprepared before they are freed and before the streams close. Results
 * are returned as codes and also passed to OnReport when it is set.
 */
#include "TMp3Data.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

TMp3Data::~TMp3Data() {
  buffClose();
  close();
}

// Replaces both formats, so it belongs before open, which may lower TargetFormat to the source's
// rate.
void TMp3Data::SetMp3Format(const Mp3FrameHeader& header) {
  SourceFormat = Mp3SourceFormat(header);
  TargetFormat = PcmFormat(2, 44100, 16);
}

std::string TMp3Data::AcmErrorText(int code) {
  switch (code) {
    case kConversionInvalidHandle:
      return "mMMSYSERR_INVALHANDLE";
    case kConversionNoMemory:
      return "mMMSYSERR_NOMEM      ";
    case kConversionInvalidFlag:
      return "mMMSYSERR_INVALFLAG  ";
    case kConversionInvalidParam:
      return "mMMSYSERR_INVALPARAM ";
    case kConversionNotPossible:
      return "ACM-No! :44100/16bit/stereo MP3";
    case kConversionBusy:
      return "mACMERR_BUSY         ";
    case kConversionUnprepared:
      return "mACMERR_UNPREPARED   ";
    default: {
      // The closing backslash and n are two characters of the text.
      char text[64];
      // Code 26, for example, gives "(  26   1a)" followed by those two characters.
      std::snprintf(text, sizeof text, "(%4d %4x)\\n", code, static_cast<unsigned>(code));
      return text;
    }
  }
}

std::string TMp3Data::FormatErrorText(const WaveFormat& f) {
  char text[256];
  // The Rate line is in kbit/s: 16000 bytes per second times 8 / 1000 shows 128. The product is
  // taken in 64 bits so that a large byte rate from a file header cannot wrap.
  std::snprintf(text, sizeof text,
                "  44100/16bit/Stereo Only \r\nChannels       %5d \r\n Rate          %5d \r\n"
                "SamplesPerSec  %5d \r\nBitsPerSample  %5d \r\n",
                f.Channels, static_cast<int>(std::uint64_t{f.AvgBytesPerSec} * 8 / 1000),
                static_cast<int>(f.SamplesPerSec), f.BitsPerSample);
  return text;
}

void TMp3Data::ReportAcmError(const std::string& caption, int code) const {
  // Success stays silent, and an unset hook is skipped because calling an empty std::function
  // throws.
  if (code != 0 && OnReport) OnReport(caption, AcmErrorText(code));
}

int TMp3Data::open() {
  close();
  int result = ConversionOpen(Stream1, SourceFormat, TargetFormat);
  const WaveFormat source = SourceFormat.Format();
  if (result == kConversionNotPossible && TargetFormat.SamplesPerSec != source.SamplesPerSec) {
    // Decode at the source's rate, then convert the rate in a second stream.
    FinalFormat = TargetFormat;
    // From here TargetFormat describes the first stream's output: a 22050 Hz source with a 4-byte
    // block gives 88200 bytes per second. FinalFormat keeps the rate asked for, and TargetFormat
    // must be set again before another open that wants it.
    TargetFormat.SamplesPerSec = source.SamplesPerSec;
    TargetFormat.AvgBytesPerSec = source.SamplesPerSec * TargetFormat.BlockAlign;
    FormatRecord intermediate;
    intermediate.SetFormat(TargetFormat);
    const int second = ConversionOpen(Stream2, intermediate, FinalFormat);
    ReportAcmError("Mp3Data.openU", second);
    result = ConversionOpen(Stream1, SourceFormat, TargetFormat);
    // Without the second stream the first would deliver the source's rate
    // as if it were the target's.
    if (second != kConversionOk && result == kConversionOk) {
      Stream1.reset();
      result = second;
    }
  }
  if (result == kConversionNotPossible) {
    if (OnReport) OnReport("MP3file Type Err", FormatErrorText(source));
  } else {
    ReportAcmError("Mp3Data.open", result);
  }
  IsOpen = result == kConversionOk;
  return result;
}

// Counts frames at the first stream's output rate: 4410 frames of 4 bytes ask for 17640 bytes.
// With a second stream from 22050 to 44100 Hz, such a step comes out as about 8820 frames.
int TMp3Data::buffOpen(std::uint32_t frames) {
  buffClose();
  SourceSize = 0;
  const std::uint64_t targetBytes = std::uint64_t{frames} * TargetFormat.BlockAlign;
  int result = targetBytes > UINT32_MAX ? int{kConversionInvalidParam}
                                        : ConversionSize(Stream1.get(), static_cast<std::uint32_t>(targetBytes),
                                                         SourceSize, SizeDirection::SourceForTarget);
  ReportAcmError("Mp3Data.buffOpen src", result);
  // Nothing is sized from a size that could not be computed.
  if (result != kConversionOk) return result;
  std::uint32_t out = 0;
  // Asks the other way round, so that the output buffer fits what this source block yields rather
  // than the frame count requested.
  result = ConversionSize(Stream1.get(), SourceSize, out, SizeDirection::TargetForSource);
  ReportAcmError("Mp3Data.buffOpen dst", result);
  if (result != kConversionOk) return result;

  Header1 = {};
  Header1.User = this;
  sourceBuffer_.assign(SourceSize, 0);
  Header1.Source = sourceBuffer_.data();
  Header1.SourceLength = SourceSize;
  if (Stream2) {
    const std::uint32_t mid = out;
    std::uint32_t final = 0;
    result = ConversionSize(Stream2.get(), mid, final, SizeDirection::TargetForSource);
    ReportAcmError("Mp3Data.buffOpen rU", result);
    if (result != kConversionOk) return result;
    // Both middle buffers have the same size, so whatever the first stream fits into its target
    // also fits the copy in convert.
    stage1Output_.assign(mid, 0);
    stage2Source_.assign(mid, 0);
    outputBuffer_.assign(final, 0);
    Header1.Target = stage1Output_.data();
    Header1.TargetLength = mid;
    Header2 = {};
    Header2.User = this;
    Header2.Source = stage2Source_.data();
    Header2.SourceLength = mid;
    Header2.Target = outputBuffer_.data();
    Header2.TargetLength = final;
    const int first = ConversionPrepareHeader(Stream1.get(), Header1);
    ReportAcmError("Mp3Data.buffOpenM", first);
    result = ConversionPrepareHeader(Stream2.get(), Header2);
    if (result != kConversionOk) ConversionUnprepareHeader(Stream1.get(), Header1);
    ReportAcmError("Mp3Data.buffOpenU", result);
    // A failure of the first header is returned only when the second was prepared; otherwise the
    // second's code stands.
    if (result == kConversionOk) result = first;
  } else {
    outputBuffer_.assign(out, 0);
    Header1.Target = outputBuffer_.data();
    Header1.TargetLength = out;
    result = ConversionPrepareHeader(Stream1.get(), Header1);
    ReportAcmError("Mp3Data.buffOpen", result);
  }
  BuffersPrepared = true;
  return result;
}

int TMp3Data::convert() {
  // An empty source block means the end of the data, and the second stream must then be stepped
  // even if the first produced nothing.
  const bool draining = Header1.SourceLength == 0;
  int result = ConversionConvert(Stream1.get(), Header1);
  ReportAcmError("Mp3Data.convert", result);
  if (result != kConversionOk) {
    // With two streams ConvertedLength reads this field, so a length left from the step before
    // would be delivered again.
    Header2.TargetLengthUsed = 0;
    return result;
  }
  if (Stream2) {
    const std::uint32_t produced = Header1.TargetLengthUsed;
    if (produced == 0 && !draining) {
      // Nothing new for the second stream; an empty step would end it.
      Header2.TargetLengthUsed = 0;
      return result;
    }
    if (produced > 0) std::memcpy(stage2Source_.data(), stage1Output_.data(), produced);
    Header2.SourceLength = produced;
    result = ConversionConvert(Stream2.get(), Header2);
    ReportAcmError("Mp3Data.convert U", result);
  }
  return result;
}

bool TMp3Data::HasWaitingOutput() const {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  ConversionWaiting(Stream1.get(), first);
  ConversionWaiting(Stream2.get(), second);
  return first > 0 || second > 0;
}

// Leaves Header1.SourceLength at 0 when it goes through convert, so the caller sets the length
// again before the next block.
int TMp3Data::convertWaiting() {
  std::uint32_t first = 0;
  ConversionWaiting(Stream1.get(), first);
  if (first > 0 || !Stream2) {
    // The first stream's waiting output also passes through the second.
    Header1.SourceLength = 0;
    return convert();
  }
  // The first stream does not run in this step, so its header must not keep the length of an
  // earlier one.
  Header1.TargetLengthUsed = 0;
  Header2.SourceLength = 0;
  const int result = ConversionConvert(Stream2.get(), Header2);
  ReportAcmError("Mp3Data.convert U", result);
  return result;
}

std::uint32_t TMp3Data::ConvertedLength() const {
  return Stream2 ? Header2.TargetLengthUsed : Header1.TargetLengthUsed;
}

const std::uint8_t* TMp3Data::OutputBuffer() const { return outputBuffer_.data(); }

void TMp3Data::buffClose() {
  if (BuffersPrepared) {
    // Cleared first, which makes repeated calls harmless: open, buffOpen, close and the destructor
    // all come through here.
    BuffersPrepared = false;
    ConversionUnprepareHeader(Stream1.get(), Header1);
    if (Stream2) ConversionUnprepareHeader(Stream2.get(), Header2);
  }
  for (auto* buffer : {&sourceBuffer_, &stage1Output_, &stage2Source_, &outputBuffer_}) {
    buffer->clear();
    buffer->shrink_to_fit();
  }
}

void TMp3Data::close() {
  buffClose();
  if (IsOpen) {
    ConversionClose(Stream1);
    if (Stream2) ConversionClose(Stream2);
  }
  // Also drops a stream left by an open that failed, for which IsOpen is false, such as a second
  // stream whose first could not be opened.
  Stream1.reset();
  Stream2.reset();
  IsOpen = false;
}
