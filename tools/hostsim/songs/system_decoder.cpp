#include "system_decoder.h"

#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "mp3_info_tag.h"
#include "owner/unique_file.h"
#include "pcm_ahead.h"
#include "pcm_mixdown.h"
#include "win32/system_message.h"
#include "text_format/text_format.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;
using win32::UniqueCom;

namespace {

constexpr DWORD FirstAudioStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);

// What Media Foundation's own codes mean, for a system that has no text for them.
const char* MediaFoundationText(HRESULT result) {
    switch (result) {
        case MF_E_UNSUPPORTED_BYTESTREAM_TYPE:
            return "a kind of file the system does not know";
        case MF_E_INVALIDMEDIATYPE:
            return "a media type that is not valid";
        case MF_E_TOPO_CODEC_NOT_FOUND:
            return "no decoder for it is installed";
        case MF_E_INVALIDSTREAMNUMBER:
            return "no such stream";
        default:
            return nullptr;
    }
}

// "0xC00D36C4 (the byte stream type of the given URL is unsupported)": the code, and what the
// system says about it where it says anything.
std::string ResultText(HRESULT result) {
    const std::string code = text_format::Hex(static_cast<uint32_t>(result));
    std::string said = win32::SystemMessage(static_cast<DWORD>(result));
    if (said.empty() && MediaFoundationText(result)) said = MediaFoundationText(result);
    if (said.empty()) return code;
    said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
    return code + " (" + said + ")";
}

// A step of the decoding that failed: "the system cannot decode it: ReadSample failed with ...".
Failure<std::string> Refused(const std::string& step, HRESULT result) {
    return Failure("the system cannot decode it: " + step + " failed with " + ResultText(result));
}

// The four functions of Media Foundation that hostsim calls, found when a file needs them. They
// are not imports of hostsim.exe: on a system without Media Foundation (the "N" editions of
// Windows, a Wine without it) hostsim still starts, and plays WAV files, which need none of it.
class MediaFoundationApi {
public:
    static result::Result<MediaFoundationApi> Load() {
        MediaFoundationApi api;
        api.platform_.reset(LoadLibraryW(L"mfplat.dll"));
        api.readWrite_.reset(LoadLibraryW(L"mfreadwrite.dll"));
        if (!api.platform_ || !api.readWrite_)
            return Failure(std::string("the system has no Media Foundation (") +
                           (api.platform_ ? "mfreadwrite.dll" : "mfplat.dll") +
                           " is missing), so only WAV files can be played");
        const bool found =
            api.Find(api.platform_, "MFStartup", api.startup) &&
            api.Find(api.platform_, "MFShutdown", api.shutdown) &&
            api.Find(api.platform_, "MFCreateMediaType", api.createMediaType) &&
            api.Find(api.readWrite_, "MFCreateSourceReaderFromURL", api.createSourceReader);
        if (!found) return Failure("the system's Media Foundation lacks a function hostsim needs");
        return api;
    }

    decltype(&MFStartup) startup = nullptr;
    decltype(&MFShutdown) shutdown = nullptr;
    decltype(&MFCreateMediaType) createMediaType = nullptr;
    decltype(&MFCreateSourceReaderFromURL) createSourceReader = nullptr;

private:
    template <typename Function>
    static bool Find(const win32::UniqueModule& module, const char* name, Function& function) {
        function =
            reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
        return function != nullptr;
    }

    win32::UniqueModule platform_;
    win32::UniqueModule readWrite_;
};

// COM and Media Foundation for the current thread, each given back when it goes.
class MediaFoundationSession {
public:
    explicit MediaFoundationSession(const MediaFoundationApi& api) : api_(api) {
        const HRESULT com =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // RPC_E_CHANGED_MODE: the thread has COM already, of another kind.
        comStarted_ = SUCCEEDED(com);
        started_ = api_.startup(MF_VERSION, MFSTARTUP_LITE);
    }
    MediaFoundationSession(const MediaFoundationSession&) = delete;
    MediaFoundationSession& operator=(const MediaFoundationSession&) = delete;
    ~MediaFoundationSession() {
        if (SUCCEEDED(started_)) api_.shutdown();
        if (comStarted_) CoUninitialize();
    }

    HRESULT Started() const { return started_; }

private:
    const MediaFoundationApi& api_;
    bool comStarted_ = false;
    HRESULT started_ = E_FAIL;
};

// A media buffer's bytes, locked while it lives.
class LockedBuffer {
public:
    explicit LockedBuffer(IMFMediaBuffer* buffer) : buffer_(buffer) {
        locked_ = SUCCEEDED(buffer_->Lock(&data_, nullptr, &length_));
    }
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;
    ~LockedBuffer() {
        if (locked_) buffer_->Unlock();
    }

    bool Locked() const { return locked_; }
    std::span<const uint8_t> Bytes() const { return {data_, length_}; }

private:
    IMFMediaBuffer* buffer_;
    BYTE* data_ = nullptr;
    DWORD length_ = 0;
    bool locked_ = false;
};

// The file's full path, which the source resolver takes as a URL.
std::wstring FileUrl(const std::string& path) { return win32::Wide(win32::FullPath(path)); }

// The name of a compressed format the stream is stored in; empty for PCM, float and the unknown.
std::string CodingName(const GUID& subtype) {
    struct Named {
        const GUID* subtype;
        const char* name;
    };
    static const Named Names[] = {
        {&MFAudioFormat_MP3, "MP3"},
        {&MFAudioFormat_MPEG, "MPEG audio"},
        {&MFAudioFormat_AAC, "AAC"},
        {&MFAudioFormat_FLAC, "FLAC"},
        {&MFAudioFormat_ALAC, "ALAC"},
        {&MFAudioFormat_Opus, "Opus"},
        {&MFAudioFormat_WMAudioV8, "WMA"},
        {&MFAudioFormat_WMAudioV9, "WMA Pro"},
        {&MFAudioFormat_WMAudio_Lossless, "WMA Lossless"},
        {&MFAudioFormat_Dolby_AC3, "AC-3"},
    };
    for (const Named& named : Names)
        if (IsEqualGUID(*named.subtype, subtype)) return named.name;
    return {};
}

struct StreamFormat {
    PcmLayout layout;
    uint32_t sampleRate = 0;
};

// The layout of the PCM that the reader now gives, or why it is none that can be played.
result::Result<StreamFormat> CurrentFormat(IMFSourceReader* reader) {
    IMFMediaType* raw = nullptr;
    const HRESULT got = reader->GetCurrentMediaType(FirstAudioStream, &raw);
    const UniqueCom<IMFMediaType> type(raw);
    if (FAILED(got)) return Refused("IMFSourceReader::GetCurrentMediaType", got);
    GUID subtype{};
    UINT32 channels = 0, bits = 0, rate = 0, mask = 0;
    type.get()->GetGUID(MF_MT_SUBTYPE, &subtype);
    type.get()->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
    type.get()->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits);
    type.get()->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
    type.get()->GetUINT32(MF_MT_AUDIO_CHANNEL_MASK, &mask);  // stays 0 where the decoder gives none
    if (channels == 0 || channels > MaxMixedChannels)
        return Failure("its audio has " + std::to_string(channels) +
                       " channels; 1 to 8 are played");
    if (rate < 1000 || rate > 384000)
        return Failure("sample rate " + std::to_string(rate) + " Hz is outside 1000 to 384000 Hz");
    StreamFormat format;
    format.layout.kind =
        IsEqualGUID(subtype, MFAudioFormat_Float) ? SampleKind::Float : SampleKind::Integer;
    format.layout.channels = static_cast<uint16_t>(channels);
    format.layout.bitsPerSample = static_cast<uint16_t>(bits > 64 ? 0 : bits);
    format.layout.channelMask = mask;
    format.sampleRate = rate;
    if (!IsMixable(format.layout))
        return Failure("the system decodes it to " + std::to_string(bits) + "-bit " +
                       (format.layout.kind == SampleKind::Float ? "float" : "integer PCM") +
                       ", which is not played");
    return format;
}

// Asks the reader for PCM of `subtype`, leaving the rest (rate, channels, size) to the decoder.
HRESULT AskFor(const MediaFoundationApi& api, IMFSourceReader* reader, const GUID& subtype) {
    IMFMediaType* raw = nullptr;
    HRESULT result = api.createMediaType(&raw);
    const UniqueCom<IMFMediaType> type(raw);
    if (FAILED(result)) return result;
    result = type.get()->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    if (SUCCEEDED(result)) result = type.get()->SetGUID(MF_MT_SUBTYPE, subtype);
    if (SUCCEEDED(result))
        result = reader->SetCurrentMediaType(FirstAudioStream, nullptr, type.get());
    return result;
}

std::string Describe(const StreamFormat& format, const std::string& coding) {
    const uint16_t channels = format.layout.channels;
    std::string text =
        std::to_string(channels) + (channels == 1 ? " channel (fed to both)" : " channels");
    if (channels > 2) text += " (mixed down to two)";
    if (!coding.empty()) text += " of " + coding;
    text += " at " + std::to_string(format.sampleRate) + " Hz, decoded by the system to " +
            std::to_string(format.layout.bitsPerSample) + "-bit " +
            (format.layout.kind == SampleKind::Float ? "float" : "integer PCM");
    return text;
}

// The encoder's tag of the MP3 file at `path`, if it is one with a tag (mp3_info_tag.h).
std::optional<Mp3InfoTag> ReadInfoTagOf(const std::string& path) {
    const owner::UniqueFile file(win32::OpenFile(path, "rb"));
    if (!file) return std::nullopt;
    uint8_t start[10];
    if (std::fread(start, 1, sizeof start, file.get()) != sizeof start) return std::nullopt;
    const size_t tag = Id3v2TagBytes(start);
    if (tag > 0x7FFFFFFF || std::fseek(file.get(), static_cast<long>(tag), SEEK_SET) != 0)
        return std::nullopt;
    std::vector<uint8_t> frame(512);  // the tag and its extension lie in the first 200 bytes
    frame.resize(std::fread(frame.data(), 1, frame.size(), file.get()));
    return ReadMp3InfoTag(frame);
}

// A song being decoded: the reader and what it gave beyond the last block asked for.
class SystemStream final : public AudioStream {
public:
    SystemStream(MediaFoundationApi api) : api_(std::move(api)), session_(api_) {}

    // Opens the file and decodes its first frames, or says why it cannot.
    result::Result<void> Open(const std::string& path);

    const PcmFormat& Format() const override { return pcm_; }
    const std::string& Description() const override { return description_; }
    StreamLength Length() const override { return length_; }
    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override;
    // By the reader's SetCurrentPosition; the decoder starts at a place of its own choosing
    // before the one asked for, and what comes before it is passed over.
    result::Result<void> Seek(uint64_t frame) override;

private:
    // Decodes one more buffer onto the end of `into`, or finds the end.
    result::Result<void> DecodeMore(std::vector<uint8_t>& into);
    // Where the decoder plays an MP3 encoder's priming and padding, leaves them out.
    void TrimEncoderSilence(const std::string& path);

    MediaFoundationApi api_;
    MediaFoundationSession session_;  // after api_, before reader_: it ends after the reader
    UniqueCom<IMFSourceReader> reader_;
    StreamFormat format_;
    PcmFormat pcm_;
    std::string description_;
    StreamLength length_;
    PcmAhead ahead_;  // decoded frames not yet given
    bool ended_ = false;
    uint64_t framesDecoded_ = 0;
    // After a seek, the frame asked for: the first buffer's time says how many frames before it
    // are to be passed over.
    std::optional<uint64_t> seekingTo_;
    uint64_t leading_ = 0;      // frames of the encoder's priming, left out at the start
    uint64_t leadingLeft_ = 0;  // of them, those still to be left out
    size_t trailing_ = 0;       // frames of its padding, left out at the end
};

// A decoder that takes the priming and the padding off says so by the duration it gives, that of
// the song; one that gives the duration of every decoded frame plays them, and the tag says how
// many frames they are. Decoders of layer III add a delay of their own to the encoder's.
void SystemStream::TrimEncoderSilence(const std::string& path) {
    if (length_.kind != StreamLength::Kind::Estimated) return;
    const std::optional<Mp3InfoTag> tag = ReadInfoTagOf(path);
    if (!tag || tag->sampleRate != format_.sampleRate) return;
    const uint64_t frames = tag->decodedFrames;
    const uint64_t gap =
        length_.frames > frames ? length_.frames - frames : frames - length_.frames;
    if (gap > 1152) return;  // more than an MPEG frame: not a decoder that plays them
    const uint64_t leading = tag->encoderDelay + Mp3DecoderDelay;
    const uint64_t trailing =
        tag->encoderPadding > Mp3DecoderDelay ? tag->encoderPadding - Mp3DecoderDelay : 0;
    if (leading + trailing >= length_.frames) return;
    leading_ = leadingLeft_ = leading;
    trailing_ = static_cast<size_t>(trailing);
    length_.frames -= leading + trailing;
}

result::Result<void> SystemStream::Open(const std::string& path) {
    if (FAILED(session_.Started())) return Refused("MFStartup", session_.Started());

    IMFSourceReader* rawReader = nullptr;
    HRESULT result = api_.createSourceReader(FileUrl(path).c_str(), nullptr, &rawReader);
    reader_.reset(rawReader);
    if (FAILED(result))
        return Failure(
            "none of the system's decoders takes it: MFCreateSourceReaderFromURL failed with " +
            ResultText(result));
    IMFSourceReader* reader = reader_.get();

    // Only the first audio stream is read: samples of the others would pile up unread.
    reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
    result = reader->SetStreamSelection(FirstAudioStream, TRUE);
    if (result == MF_E_INVALIDSTREAMNUMBER) return Failure("it has no audio stream");
    if (FAILED(result)) return Refused("IMFSourceReader::SetStreamSelection", result);

    std::string coding;
    IMFMediaType* rawNative = nullptr;
    if (SUCCEEDED(reader->GetNativeMediaType(FirstAudioStream, 0, &rawNative))) {
        const UniqueCom<IMFMediaType> native(rawNative);
        GUID subtype{};
        if (SUCCEEDED(native.get()->GetGUID(MF_MT_SUBTYPE, &subtype))) coding = CodingName(subtype);
    }

    // Float keeps every bit of a 24-bit source; integer PCM is what every decoder gives.
    result = AskFor(api_, reader, MFAudioFormat_Float);
    if (FAILED(result)) result = AskFor(api_, reader, MFAudioFormat_PCM);
    if (FAILED(result)) return Refused("IMFSourceReader::SetCurrentMediaType (to PCM)", result);
    auto format = CurrentFormat(reader);
    if (!format) return Failure(format.error());
    format_ = *format;
    const PcmLayout& layout = format_.layout;
    pcm_ = {layout.kind, layout.channels, layout.bitsPerSample, format_.sampleRate,
            layout.channelMask};
    description_ = Describe(format_, coding);

    // The container's duration, in units of 100 ns.
    PROPVARIANT duration;
    PropVariantInit(&duration);
    if (SUCCEEDED(reader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                   MF_PD_DURATION, &duration)) &&
        duration.vt == VT_UI8)
        length_ = {StreamLength::Kind::Estimated,
                   (duration.uhVal.QuadPart * format_.sampleRate + 5'000'000) / 10'000'000};
    PropVariantClear(&duration);
    TrimEncoderSilence(path);

    // The first frames, so that a file without one is refused before it is played.
    if (auto first = ahead_.Fill(1, ended_, [this](auto& into) { return DecodeMore(into); });
        !first)
        return first;
    if (ahead_.Ready() == 0) return Failure("the system decodes no samples from it");
    return {};
}

result::Result<void> SystemStream::DecodeMore(std::vector<uint8_t>& into) {
    DWORD flags = 0;
    IMFSample* rawSample = nullptr;
    LONGLONG time = 0;  // 100-ns units
    HRESULT result =
        reader_.get()->ReadSample(FirstAudioStream, 0, nullptr, &flags, &time, &rawSample);
    const UniqueCom<IMFSample> sample(rawSample);
    if (FAILED(result)) return Refused("IMFSourceReader::ReadSample", result);
    if (flags & MF_SOURCE_READERF_ERROR)
        return Failure("the system's decoder stopped with an error");
    if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) {
        auto changed = CurrentFormat(reader_.get());
        if (!changed) return Failure(changed.error());
        if (changed->sampleRate != format_.sampleRate)
            return Failure("its sample rate changes from " + std::to_string(format_.sampleRate) +
                           " to " + std::to_string(changed->sampleRate) + " Hz");
        // The stream gives one PCM format from start to end, which the sound device was opened
        // for.
        if (changed->layout.channels != format_.layout.channels ||
            changed->layout.bitsPerSample != format_.layout.bitsPerSample ||
            changed->layout.kind != format_.layout.kind)
            return Failure("the system's decoder changes its PCM from " + Describe(format_, {}) +
                           " to " + Describe(*changed, {}));
    }
    if (sample) {
        IMFMediaBuffer* rawBuffer = nullptr;
        result = sample.get()->ConvertToContiguousBuffer(&rawBuffer);
        const UniqueCom<IMFMediaBuffer> buffer(rawBuffer);
        if (FAILED(result)) return Refused("IMFSample::ConvertToContiguousBuffer", result);
        const LockedBuffer bytes(buffer.get());
        if (!bytes.Locked())
            return Failure("the system's decoder gave a buffer that cannot be read");
        // A PCM buffer holds whole frames.
        const size_t frameBytes = pcm_.FrameBytes();
        std::span<const uint8_t> whole =
            bytes.Bytes().first(bytes.Bytes().size() / frameBytes * frameBytes);
        if (seekingTo_) {
            // Each buffer's time is that of its first frame, in the decoder's frames.
            const auto first = static_cast<uint64_t>(
                (std::max<LONGLONG>(time, 0) * format_.sampleRate + 5'000'000) / 10'000'000);
            const uint64_t frames = whole.size() / frameBytes;
            const uint64_t early = *seekingTo_ > first ? *seekingTo_ - first : 0;
            whole = whole.subspan(static_cast<size_t>(std::min(early, frames)) * frameBytes);
            if (first + frames > *seekingTo_) seekingTo_.reset();
        }
        framesDecoded_ += whole.size() / frameBytes;
        const size_t primed =
            static_cast<size_t>(std::min<uint64_t>(leadingLeft_, whole.size() / frameBytes));
        leadingLeft_ -= primed;
        whole = whole.subspan(primed * frameBytes);
        into.insert(into.end(), whole.begin(), whole.end());
    }
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) ended_ = true;
    return {};
}

result::Result<size_t> SystemStream::Read(size_t maxFrames, AudioBlock& block) {
    block.Clear();
    block.render.sampleRate = pcm_.sampleRate;
    const size_t frameBytes = pcm_.FrameBytes();
    const size_t wanted = maxFrames * frameBytes;
    // The padding is held back until the end shows where it begins.
    const size_t held = trailing_ * frameBytes;
    if (auto filled =
            ahead_.Fill(wanted + held, ended_, [this](auto& into) { return DecodeMore(into); });
        !filled)
        return Failure(filled.error());
    const size_t usable = ahead_.Ready() > held ? ahead_.Ready() - held : 0;
    const size_t take = ahead_.Take(std::min(wanted, usable), frameBytes, block.pcm);
    try {
        AppendMixedDown(block.pcm, format_.layout, block.render);
    } catch (const std::bad_alloc&) {
        return Failure("its samples do not fit in memory");
    }
    return take / frameBytes;
}

result::Result<void> SystemStream::Seek(uint64_t frame) {
    // The decoder counts the encoder's priming among its frames.
    const uint64_t decoded = frame + leading_;
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    // The time rounded up, so that it falls within the frame asked for, not the one before.
    position.hVal.QuadPart =
        static_cast<LONGLONG>((decoded * 10'000'000 + format_.sampleRate - 1) / format_.sampleRate);
    const HRESULT result = reader_.get()->SetCurrentPosition(GUID_NULL, position);
    PropVariantClear(&position);
    if (FAILED(result)) return Refused("IMFSourceReader::SetCurrentPosition", result);
    ahead_ = PcmAhead();
    ended_ = false;
    framesDecoded_ = decoded;
    seekingTo_ = decoded;
    leadingLeft_ = 0;
    return {};
}

}  // namespace

result::Result<AudioStreamPointer> OpenWithSystem(const std::string& path) {
    try {
        auto api = MediaFoundationApi::Load();
        if (!api) return Failure(api.error());
        auto stream = std::make_unique<SystemStream>(std::move(*api));
        if (auto opened = stream->Open(path); !opened) return Failure(opened.error());
        return AudioStreamPointer(std::move(stream));
    } catch (const std::bad_alloc&) {
        return Failure("its samples do not fit in memory");
    }
}

}  // namespace hostsim
