/*
 * Reads a RIFF/WAVE file front to back, so that a pipe serves as well as a file, and gives its
 * samples a block at a time. WavStream::Open walks the chunks, checks the format through
 * ReadFormat, and at the "data" chunk takes over the source and reads the first frames. After that
 * Read draws bytes through ReadSamples into ahead_ and takes whole frames out of it. ReadSamples
 * keeps dataRead_, dataLeft_ and ended_ in step with the source, and Seek sets them anew. A source
 * without a size shows a cut only when its bytes stop, so a warning can come as late as the last
 * read.
 */
#include "wav_reader.h"

#include <algorithm>
#include <cstring>

#include "bytes/little_endian.h"
#include "text_format/text_format.h"

namespace hostsim {

using result::Failure;

namespace {

using little_endian::Get16;
using little_endian::Get32;
using text_format::Quoted;
using Bytes = std::span<const uint8_t>;

// The refusals in ReadFormat spell out these limits as text, as they do the chunk sizes below: a
// change here needs one there.
constexpr uint32_t MinSampleRate = 1000;
constexpr uint32_t MaxSampleRate = 384000;
constexpr uint32_t SizeToTheEnd = 0xFFFFFFFF;  // a RIFF or "data" size that a streaming writer left
// The "data" size that other streaming writers leave: the largest they write, not a length.
constexpr uint32_t SizeLeftUnwritten = 0x7FFFF000;

// Format tags.
constexpr uint16_t TagPcm = 1;
constexpr uint16_t TagFloat = 3;
constexpr uint16_t TagExtensible = 0xFFFE;

// Sizes of the "fmt " chunk.
constexpr uint32_t FormatSize = 16;
constexpr uint32_t ExtensibleFormatSize = 40;
constexpr uint16_t ExtensionSize = 22;

// Bytes 2 to 15 of every sub-format GUID of the extensible form; bytes 0 and 1 hold the tag.
constexpr uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Bytes outside printable ASCII become '?', so that a message stays one readable line whatever the
// file holds.
std::string TagText(Bytes in, size_t at) {
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t c = in[at + i];
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text;
}

// The array of 5 admits a four-letter literal with its terminator, which is not compared. Four
// bytes must be there at `at`.
bool TagIs(Bytes in, size_t at, const char (&tag)[5]) { return std::memcmp(&in[at], tag, 4) == 0; }

std::string Number(uint64_t value) { return std::to_string(value); }

// Dashes go before the 5th, 7th, 9th and 11th byte written, which gives groups of 8, 4, 4, 4 and
// 12 digits. A GUID that starts with the bytes 01 00 00 00 prints as 00000001-...
std::string GuidText(Bytes in, size_t at) {
    static const char Hex[] = "0123456789ABCDEF";
    // Its first three fields are little-endian numbers; the rest are bytes in order.
    static const unsigned Order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        const uint8_t b = in[at + Order[i]];
        text += Hex[b >> 4];
        text += Hex[b & 15];
    }
    return text;
}

// Reads a "fmt " chunk of `size` bytes at `at`, or says what is wrong with it.
result::Result<WavFormat> ReadFormat(Bytes in, size_t at, uint32_t size) {
    // `size` is what the chunk declares, not the length of `in`: Open passes a zero-filled buffer
    // of 40 bytes, so each field read below lies inside it even for a chunk of 16.
    if (size < FormatSize)
        return Failure("its \"fmt \" chunk is " + Number(size) +
                       " bytes, too short for a format (16)");
    WavFormat format;
    format.formatTag = Get16(in, at);
    format.channels = Get16(in, at + 2);
    format.sampleRate = Get32(in, at + 4);
    const uint16_t blockAlign = Get16(in, at + 12);
    format.bitsPerSample = Get16(in, at + 14);
    format.validBits = format.bitsPerSample;
    // The tag that decides how samples are read: the header's own, or the one inside the
    // sub-format of the extensible form. format.formatTag keeps what the file says.
    uint16_t sampleTag = format.formatTag;
    if (format.formatTag == TagExtensible) {
        if (size < ExtensibleFormatSize)
            return Failure("its extensible \"fmt \" chunk is " + Number(size) +
                           " bytes, too short (40)");
        const uint16_t extension = Get16(in, at + 16);
        if (extension < ExtensionSize)
            return Failure("its extensible \"fmt \" chunk gives its extension " +
                           Number(extension) + " bytes, too few (22)");
        // The first two bytes of the GUID are a format tag only where the other 14 are these, so
        // the tail is checked before the tag is taken.
        if (std::memcmp(&in[at + 26], SubFormatTail, sizeof SubFormatTail) != 0)
            return Failure("its extensible sub-format " + GuidText(in, at + 24) +
                           " is not one of the WAVE format tags");
        sampleTag = Get16(in, at + 24);
        if (sampleTag != TagPcm && sampleTag != TagFloat)
            return Failure("its extensible sub-format is format tag " + Number(sampleTag) +
                           ", neither integer PCM (1) nor float (3)");
        const uint16_t validBits = Get16(in, at + 18);
        if (validBits > format.bitsPerSample)
            return Failure("its extensible format gives " + Number(validBits) +
                           " valid bits in samples of " + Number(format.bitsPerSample));
        // A count of 0 leaves validBits at the full sample size set above.
        if (validBits != 0) format.validBits = validBits;
        format.channelMask = Get32(in, at + 20);
    } else if (format.formatTag != TagPcm && format.formatTag != TagFloat) {
        return Failure("format tag " + Number(format.formatTag) +
                       " is not played: only integer PCM (1), float (3) and extensible (65534)");
    }
    format.kind = sampleTag == TagFloat ? SampleKind::Float : SampleKind::Integer;

    if (format.channels == 0) return Failure("its format has 0 channels");
    if (format.channels > MaxMixedChannels)
        return Failure(Number(format.channels) + " channels; 1 to 8 are played");
    const uint16_t bits = format.bitsPerSample;
    if (format.kind == SampleKind::Integer && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Failure(Number(bits) + "-bit integer samples; 8, 16, 24 and 32 bits are played");
    if (format.kind == SampleKind::Float && bits != 32 && bits != 64)
        return Failure(Number(bits) + "-bit float samples; 32 and 64 bits are played");
    if (format.sampleRate < MinSampleRate || format.sampleRate > MaxSampleRate)
        return Failure("sample rate " + Number(format.sampleRate) +
                       " Hz is outside 1000 to 384000 Hz");
    // Stereo of 24 bits gives 2 * 24 / 8 = 6 bytes. The checks above leave at least one channel
    // and whole bytes per sample, so the division is exact and a frame is never 0 bytes, by which
    // Open and Read divide.
    const unsigned expectedAlign = format.channels * bits / 8u;
    if (blockAlign != expectedAlign)
        return Failure("block align " + Number(blockAlign) + " does not match " +
                       Number(format.channels) + " channels of " + Number(bits) + " bits (" +
                       Number(expectedAlign) + ")");
    return format;
}

// Reads up to into.size() bytes, as many as the source has: fewer only at its end.
result::Result<size_t> ReadFully(ByteSource& source, std::span<uint8_t> into) {
    // A pipe may give less than was asked for with more to come, so only a read of 0 bytes counts
    // as the end. Callers take a short count to mean that the source has ended.
    size_t got = 0;
    while (got < into.size()) {
        const auto read = source.Read(into.subspan(got));
        if (!read) return Failure(read.error());
        if (*read == 0) break;
        got += *read;
    }
    return got;
}

// Marks an end or a size that is not known. It is compared for equality, so it must not be used in
// sums that would turn it into an ordinary number.
constexpr uint64_t Unbounded = ~uint64_t{0};

// Bytes of samples read from the source at a time, whatever the caller asks for.
constexpr size_t ReadAheadBytes = 64 * 1024;

}  // namespace

// Passes over bytes by reading them, for sources that have no quicker way: 10000 bytes take reads
// of up to 4096, 4096 and 1808. A result below `count` means the source ended, which Open checks
// for.
result::Result<uint64_t> ByteSource::Skip(uint64_t count) {
    uint8_t buffer[4096];
    uint64_t skipped = 0;
    while (skipped < count) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, count - skipped));
        const auto read = Read(std::span<uint8_t>(buffer, want));
        if (!read) return Failure(read.error());
        if (*read == 0) break;
        skipped += *read;
    }
    return skipped;
}

result::Result<void> ByteSource::Seek(uint64_t) {
    return Failure("it is read once, in order, and cannot go to another place");
}

// at_ never passes the size of the bytes, since Skip and Seek clamp it too; the subtraction cannot
// wrap.
result::Result<size_t> SpanSource::Read(std::span<uint8_t> into) {
    const size_t count = std::min(into.size(), bytes_.size() - at_);
    // An empty span may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (count) std::memcpy(into.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
}

result::Result<uint64_t> SpanSource::Skip(uint64_t count) {
    const size_t skipped = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - at_));
    at_ += skipped;
    return uint64_t{skipped};
}

// A place past the end is no failure: it becomes the end, where the next Read gives 0.
result::Result<void> SpanSource::Seek(uint64_t offset) {
    at_ = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    return {};
}

result::Result<std::unique_ptr<WavStream>> WavStream::Open(std::unique_ptr<ByteSource> source) {
    ByteSource& in = *source;
    const std::optional<uint64_t> fileSize = in.Size();
    uint8_t header[12];
    const auto gotHeader = ReadFully(in, header);
    if (!gotHeader) return Failure(gotHeader.error());
    if (*gotHeader == 0) return Failure("the file is empty");
    if (*gotHeader < sizeof header)
        return Failure("the file is " + std::to_string(*gotHeader) +
                       " bytes, too short for a RIFF header");
    const Bytes head(header, sizeof header);
    if (!TagIs(head, 0, "RIFF"))
        return Failure("not a RIFF file (it starts with \"" + TagText(head, 0) + "\")");
    if (!TagIs(head, 8, "WAVE"))
        return Failure("a RIFF file of form \"" + TagText(head, 8) + "\", not \"WAVE\"");

    // Where the form ends: as its header says, or at the end of the file for a streaming writer's
    // size; for a pipe of a streaming writer, wherever the bytes stop.
    const uint32_t riffSize = Get32(head, 4);
    // Other large sizes still set an end: 0x7FFFF024 puts it at byte 0x7FFFF02C, which a pipe may
    // stop well short of.
    const bool streamed = riffSize == 0 || riffSize == SizeToTheEnd;
    uint64_t end = fileSize.value_or(Unbounded);
    std::string cut;  // why a form is shorter than its header says, where the file's size tells
    if (!streamed) {
        // With at least 4, the form ends at byte 12 or later, where the walk over the chunks
        // starts, so that end - at cannot wrap.
        if (riffSize < 4)
            return Failure("its RIFF size of " + Number(riffSize) +
                           " bytes cannot hold the form \"WAVE\"");
        // The RIFF size leaves out the 8 bytes of its tag and itself. The sum is made in 64 bits,
        // as a size near the 32-bit limit would wrap.
        const uint64_t declared = uint64_t{riffSize} + 8;
        // One missing byte is let pass: it may be the last chunk's pad byte, counted but not
        // written. A 60-byte form cut to 40 bytes gives 60 > 41, and the text says 52 bytes are
        // counted and 32 follow.
        if (fileSize && declared > *fileSize + 1)
            cut = "the file is cut short: its RIFF header counts " + Number(riffSize) + " bytes, " +
                  Number(*fileSize - 8) + " follow it";
        end = std::min(declared, end);
    }
    // A pipe's end is not known before it comes: its form ends where the header says, or with it.
    const bool endIsTheFile = !fileSize || end == *fileSize;
    const std::string endName = endIsTheFile ? "the file" : "its RIFF form";
    // A defect that comes of the bytes running out is, in a file cut short, the cut itself.
    const auto outOfBytes = [&](std::string why) {
        return Failure(cut.empty() ? std::move(why) : cut);
    };

    auto stream = std::unique_ptr<WavStream>(new WavStream);
    WavFormat format;
    bool haveFormat = false;
    uint64_t at = 12;
    for (;;) {
        // At the end of the form this is 0, the read gives 0, and the walk stops there: what a
        // file holds after its form is not looked at.
        const uint64_t want = std::min<uint64_t>(8, end - at);
        uint8_t chunkHeader[8];
        const auto got = ReadFully(in, std::span<uint8_t>(chunkHeader, static_cast<size_t>(want)));
        if (!got) return Failure(got.error());
        if (*got == 0) break;
        if (*got < 8)
            return outOfBytes("the chunk header at byte " + Number(at) +
                              " is cut short: " + Number(*got) + " bytes of 8");
        const Bytes chunk(chunkHeader, sizeof chunkHeader);
        const uint32_t declaredSize = Get32(chunk, 4);
        const uint64_t body = at + 8;
        const bool isData = TagIs(chunk, 0, "data");
        // A "data" size of 0 means "to the end" only where the RIFF size was left unwritten too.
        // In a form of a real size it is an empty chunk, refused below.
        const bool toTheEnd =
            isData && (declaredSize == SizeToTheEnd || (declaredSize == 0 && streamed));
        // Samples up to that size where the bytes reach it, else up to their end.
        const bool unwritten = isData && declaredSize == SizeLeftUnwritten;
        // A whole chunk header was read within the form, so body is at most end. Unbounded is
        // passed on unchanged because the tests below look for that exact value.
        const uint64_t room = end == Unbounded ? Unbounded : end - body;
        if (isData) {
            if (!haveFormat) return Failure("its \"data\" chunk comes before any \"fmt \" chunk");
            const unsigned frameBytes = format.channels * format.bitsPerSample / 8u;
            uint64_t size = toTheEnd ? room : declaredSize;
            if (unwritten) size = std::min(size, room);
            const bool counted = !toTheEnd && !unwritten;  // the size counts the samples
            if (counted && size > room) {
                // Here the file goes on after its form, so the missing samples are not a cut: the
                // sizes contradict each other, and the file is refused.
                if (!endIsTheFile)
                    return Failure("its \"data\" chunk of " + Number(size) +
                                   " bytes runs past the end of " + endName);
                // Cut short where the file's size tells: the whole frames that are there play.
                stream->warning_ = "the file is cut short: its \"data\" chunk counts " +
                                   Number(size) + " bytes, " + Number(room) + " are there";
                // Keeps ReadSamples from warning of the same cut again.
                stream->cutKnown_ = true;
                size = room;
            }
            // The declared size is tested, not the one a cut has reduced: 16 bytes of 4-byte
            // frames pass though only 9 are there, and the ninth is dropped in playing.
            if (counted && declaredSize % frameBytes != 0)
                return Failure("its \"data\" chunk of " + Number(declaredSize) +
                               " bytes is not a whole number of " + Number(frameBytes) +
                               "-byte sample frames");
            // The warning goes first, as it has the byte counts of this chunk; as an error it
            // takes the place of playing with a warning.
            if (size < frameBytes) {
                if (!stream->warning_.empty()) return Failure(stream->warning_);
                return outOfBytes("its \"data\" chunk holds no samples");
            }
            stream->source_ = std::move(source);
            stream->format_ = format;
            stream->pcm_ = {format.kind, format.channels, format.bitsPerSample, format.sampleRate,
                            format.channelMask};
            stream->description_ = DescribeWavFormat(format);
            // 0 says that the header gave no count to hold the samples against, so that
            // ReadSamples does not warn when they stop.
            stream->dataCounted_ = counted ? declaredSize : 0;
            // Left unset for a pipe without a length, whose samples run until the bytes stop.
            if (size != Unbounded) stream->dataLeft_ = stream->dataSize_ = size;
            stream->dataStart_ = body;
            // A pipe's counted size is only an estimate, since its bytes may stop before it. A
            // partial frame is not counted: 9 bytes of 4-byte frames are 2 frames.
            if (fileSize && size != Unbounded)
                stream->length_ = {StreamLength::Kind::Exact, size / frameBytes};
            else if (counted)
                stream->length_ = {StreamLength::Kind::Estimated, size / frameBytes};
            // The first frames, so that a file without one is refused before it is played; of a
            // pipe, no more than have come beyond the first.
            const auto first = stream->ReadSamples(
                std::max<size_t>(frameBytes, std::min(ReadAheadBytes, stream->source_->Ready())),
                stream->ahead_.Bytes());
            if (!first) return Failure(first.error());
            // A pipe that ended too soon. Where its size was counted, ReadSamples has just set the
            // warning, such as 3 bytes there of 16, and that becomes the error.
            if (*first < frameBytes) {
                if (!stream->warning_.empty()) return Failure(stream->warning_);
                return outOfBytes("its \"data\" chunk holds no samples");
            }
            return stream;
        }
        // With an unknown end no chunk is refused here; a pipe that stops inside one is found out
        // after the Skip below.
        if (declaredSize > room)
            return outOfBytes("its " + Quoted(TagText(chunk, 0)) + " chunk of " +
                              Number(declaredSize) + " bytes runs past the end of " + endName);
        uint64_t passed = 0;
        if (TagIs(chunk, 0, "fmt ")) {
            // Its fields lie in the first 40 bytes; the rest is passed over.
            uint8_t fields[ExtensibleFormatSize] = {};
            const size_t take =
                static_cast<size_t>(std::min<uint64_t>(declaredSize, sizeof fields));
            const auto gotFields = ReadFully(in, std::span<uint8_t>(fields, take));
            if (!gotFields) return Failure(gotFields.error());
            passed = *gotFields;
            // Where the pipe ended among the fields nothing is parsed; the Skip below then comes
            // up short too, and the refusal tells of the chunk. A later "fmt " chunk before the
            // data replaces an earlier one.
            if (passed == take) {
                const result::Result<WavFormat> read =
                    ReadFormat(Bytes(fields, sizeof fields), 0, declaredSize);
                if (!read) return Failure(read.error());
                format = *read;
                haveFormat = true;
            }
        }
        const auto skipped = in.Skip(declaredSize - passed);
        if (!skipped) return Failure(skipped.error());
        passed += *skipped;
        if (passed < declaredSize)  // a pipe that ended inside the chunk
            return outOfBytes("its " + Quoted(TagText(chunk, 0)) + " chunk of " +
                              Number(declaredSize) + " bytes runs past the end of the file");
        at = body + declaredSize;
        // Chunks start at even offsets, and the size does not count the pad byte: a chunk of 5
        // bytes takes up 6. Without this step the next header would be read one byte early.
        if (declaredSize & 1) {
            if (at >= end) break;  // the pad byte of the last chunk, which the file lacks
            uint8_t pad;
            const auto gotPad = ReadFully(in, std::span<uint8_t>(&pad, 1));
            if (!gotPad) return Failure(gotPad.error());
            if (*gotPad == 0) break;
            ++at;
        }
    }
    // The walk ended without reaching samples. In a file known to be cut, both refusals give the
    // cut as the reason.
    if (!haveFormat) return outOfBytes("it has no \"fmt \" chunk");
    return outOfBytes("it has no \"data\" chunk");
}

// Appends up to `count` bytes of samples to `into`, leaving what is there, and returns how many
// came.
result::Result<size_t> WavStream::ReadSamples(size_t count, std::vector<uint8_t>& into) {
    if (ended_) return size_t{0};
    // Stops at the end of the chunk, so that chunks after it are not played as samples.
    if (dataLeft_) count = static_cast<size_t>(std::min<uint64_t>(count, *dataLeft_));
    const size_t before = into.size();
    into.resize(before + count);
    const auto got = ReadFully(*source_, std::span<uint8_t>(into.data() + before, count));
    if (!got) {
        // The room made for the read goes again, or its zeros would pass for samples.
        into.resize(before);
        return Failure(got.error());
    }
    into.resize(before + *got);
    dataRead_ += *got;
    if (dataLeft_) *dataLeft_ -= *got;
    // ReadFully gives less only at the source's end. A pipe that counted 16 bytes and stops after
    // 9 has dataRead_ at 9 here, this read included, and warns with those two numbers.
    if (*got < count) {
        ended_ = true;
        // Samples that stop before their chunk says: a pipe of a file cut short.
        if (dataCounted_ && !cutKnown_) {
            warning_ = "the file is cut short: its \"data\" chunk counts " + Number(dataCounted_) +
                       " bytes, " + Number(dataRead_) + " are there";
            cutKnown_ = true;
        }
    }
    // The last byte of the chunk marks the end at once, without a further read that finds nothing.
    if (dataLeft_ && *dataLeft_ == 0) ended_ = true;
    return *got;
}

result::Result<size_t> WavStream::Read(size_t maxFrames, AudioBlock& block) {
    block.Clear();
    block.render.sampleRate = pcm_.sampleRate;
    const size_t frameBytes = pcm_.FrameBytes();
    const size_t wanted = maxFrames * frameBytes;
    // What is asked for, or more where it waits already: a pipe's bytes that have come.
    const auto filled = ahead_.Fill(wanted, ended_, [&](std::vector<uint8_t>& into) {
        return ReadSamples(
            std::max(wanted - into.size(), std::min(ReadAheadBytes, source_->Ready())), into);
    });
    if (!filled) return Failure(filled.error());
    // At the end, a partial frame is dropped.
    const size_t take = ahead_.Take(wanted, frameBytes, block.pcm);
    // The block holds the same frames twice: as the file has them in pcm, and mixed down to two
    // channels in render.
    AppendMixedDown(block.pcm, pcm_.Layout(), block.render);
    // Fewer than a frame's bytes left gives 0, which callers take as the end.
    return take / frameBytes;
}

result::Result<void> WavStream::Seek(uint64_t frame) {
    const size_t frameBytes = pcm_.FrameBytes();
    uint64_t offset = frame * frameBytes;
    // A place past the end becomes the end of the last whole frame: with 9 bytes of 4-byte frames,
    // offset 8 at most.
    if (dataSize_) offset = std::min(offset, *dataSize_ / frameBytes * frameBytes);
    // The source moves first. If it refuses, as a pipe does, the counts and the bytes read ahead
    // still belong to the old place.
    if (auto sought = source_->Seek(dataStart_ + offset); !sought) return sought;
    // Bytes read ahead come from the old place and would play before the new one.
    ahead_ = PcmAhead();
    // Counts from the start of the samples, as though all before the new place had been read, so
    // that a later cut warning still gives the right total.
    dataRead_ = offset;
    if (dataSize_) dataLeft_ = *dataSize_ - offset;
    // Also clears the mark of a stream that had played to its end, which would otherwise give no
    // more samples after going back.
    ended_ = dataLeft_ && *dataLeft_ == 0;
    return {};
}

size_t WavStream::FramesReady() const {
    const size_t source = source_->Ready();
    // AllReady is a mark and not a count, so it is dealt with before the sum below. It is also the
    // answer once the rest of the chunk has come, when no read has to wait.
    if (ended_ || source == AllReady || (dataLeft_ && source >= *dataLeft_)) return AllReady;
    // Only whole frames count: 7 bytes ahead and 6 in the source make 2 frames of 6 bytes.
    return (ahead_.Ready() + source) / pcm_.FrameBytes();
}

// Builds one line such as "2 channels of 24-bit integer PCM (20 bits used) at 48000 Hz"; the part
// in brackets appears only where the valid bits differ from the sample size.
std::string DescribeWavFormat(const WavFormat& format) {
    std::string text =
        Number(format.channels) + (format.channels == 1 ? " channel (fed to both)" : " channels");
    if (format.channels > 2) text += " (mixed down to two)";
    text += " of " + Number(format.bitsPerSample) + "-bit ";
    text += format.kind == SampleKind::Float ? "float" : "integer PCM";
    if (format.validBits != format.bitsPerSample)
        text += " (" + Number(format.validBits) + " bits used)";
    return text + " at " + Number(format.sampleRate) + " Hz";
}

}  // namespace hostsim
