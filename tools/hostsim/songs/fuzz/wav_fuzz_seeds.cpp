// Writes the fuzz target's seed corpus into the folder given: one small, sound file of each
// layout the parser plays (every sample kind, plain and extensible, 1 to 8 channels), of the
// streaming sizes, with the chunks it skips, and cut short.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/hostsim/songs/tests/wav_builder.h"

namespace {

// The tag is written as the format tag of a plain file, and as the sub-format of an extensible
// one.
struct Kind {
    const char* name;
    uint16_t tag;  // 1 integer, 3 float
    uint16_t bits;
};

// The order matters: the streamed and cut-short seeds take Kinds[1] and are named int16.
const Kind Kinds[] = {{"int8", 1, 8},   {"int16", 1, 16},   {"int24", 1, 24},
                      {"int32", 1, 32}, {"float32", 3, 32}, {"float64", 3, 64}};

// Eight frames of a few levels, in the stored form of `kind`.
std::vector<uint8_t> Samples(const Kind& kind, uint16_t channels) {
    const double levels[] = {0.0, 0.5, -0.5, 0.99, -1.0, 0.25, -0.125, 0.0};
    std::vector<double> all;
    // Odd channels carry the level negated, so that neighbouring channels differ and a mix-up of
    // channels would show in the samples.
    for (const double level : levels)
        for (uint16_t c = 0; c < channels; ++c) all.push_back(c % 2 ? -level : level);
    std::vector<uint8_t> out;
    for (const double level : all) {
        std::vector<uint8_t> one;
        // Floats keep the level as it is. Integers are scaled by their largest positive value and
        // cut towards zero, so -1.0 and 1.0 both fit. In 8 bits, which are unsigned around 128,
        // 0.5 gives 63 and is stored as 191, and -1.0 is stored as 1.
        if (kind.tag == 3)
            one = kind.bits == 32 ? SamplesFloat({static_cast<float>(level)})
                                  : SamplesDouble({level});
        else if (kind.bits == 8)
            one = {static_cast<uint8_t>(128 + static_cast<int>(level * 127))};
        else if (kind.bits == 16)
            one = Samples16({static_cast<int16_t>(level * 32767)});
        else if (kind.bits == 24)
            one = Samples24({static_cast<int32_t>(level * 8388607)});
        else
            one = Samples32({static_cast<int32_t>(level * 2147483647.0)});
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wav_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0, failed = 0;
    // A file that cannot be written is counted and the rest are still tried; the count decides the
    // exit code.
    auto write = [&](const std::string& name, const WavShape& shape) {
        (WriteFileBytes(folder + "/" + name + ".wav", BuildWav(shape)) ? written : failed)++;
    };
    for (const Kind& kind : Kinds) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}, uint16_t{6}, uint16_t{8}}) {
            WavShape plain;
            plain.formatTag = kind.tag;
            plain.channels = channels;
            plain.bitsPerSample = kind.bits;
            plain.sampleRate = 48000;
            plain.data = Samples(kind, channels);
            const std::string name = std::string(kind.name) + "-" + std::to_string(channels) + "ch";
            write(name, plain);
            WavShape extensible = plain;
            // The format tag now only says "extensible", so the real kind has to move to the
            // sub-format, and the fmt chunk grows to 40 bytes to hold it.
            extensible.formatTag = 0xFFFE;
            extensible.fmtSize = 40;
            extensible.subFormat = kind.tag;
            write(name + "-extensible", extensible);
        }
    }
    // A writer that cannot go back to fill in its sizes leaves all ones or zeros in them; each
    // form gets a seed with the same samples.
    WavShape streamed;
    streamed.data = Samples(Kinds[1], 2);
    streamed.riffSizeField = 0xFFFFFFFF;
    streamed.dataSizeField = 0xFFFFFFFF;
    write("int16-2ch-streamed", streamed);
    streamed.riffSizeField = 0;
    streamed.dataSizeField = 0;
    write("int16-2ch-streamed-zero-sizes", streamed);
    WavShape chunks;
    chunks.channels = 1;
    chunks.bitsPerSample = 8;
    chunks.data = {1, 2, 3};
    // The LIST body of 5 bytes and the data of 3 are both odd, the case in which RIFF puts a pad
    // byte before the next chunk.
    chunks.chunkBeforeData = Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});
    // The fact chunk's little-endian 3 agrees with the three one-byte mono samples.
    const std::vector<uint8_t> fact = Chunk("fact", {3, 0, 0, 0}),
                               cue = Chunk("cue ", {0, 0, 0, 0});
    chunks.chunkBeforeData.insert(chunks.chunkBeforeData.end(), fact.begin(), fact.end());
    chunks.chunkAfterData = cue;
    write("int8-1ch-other-chunks", chunks);
    // Copied from the seed above, so it keeps the extra chunks around its data.
    WavShape valid24 = chunks;
    valid24.formatTag = 0xFFFE;
    valid24.fmtSize = 40;
    valid24.bitsPerSample = 32;
    valid24.validBits = 24;
    valid24.channels = 4;
    valid24.channelMask = 0x107;
    // One frame of four channels. The valid 24 bits are the upper ones, so 256 is the smallest
    // positive step that they can hold.
    valid24.data = Samples32({1 << 30, 0, -(1 << 30), 256});
    write("int32-4ch-24-valid-bits", valid24);
    // Files cut short, which play the frames they hold: inside a frame, and by a data size that
    // counts more than the file holds.
    WavShape cut;
    cut.data = Samples(Kinds[1], 2);
    std::vector<uint8_t> cutBytes = BuildWav(cut);
    // Cut after building, so the header still counts all 32 data bytes. The 26 left are six whole
    // 4-byte frames and half of a seventh.
    cutBytes.resize(cutBytes.size() - 6);
    (WriteFileBytes(folder + "/int16-2ch-cut-short.wav", cutBytes) ? written : failed)++;
    cut.dataSizeField = 4096;
    write("int16-2ch-data-size-past-the-end", cut);
    std::printf("wav_fuzz_seeds: %d files in %s\n", written, folder.c_str());
    return failed ? 1 : 0;
}
