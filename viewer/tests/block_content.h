// A block's fields as a test states them, and writing them into a published block.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/blockpub/shared_block.h"

namespace viewer_test {

struct BlockContent {
    uint32_t leadWord = 0;
    // Each text's bytes; 255 of them fill the field with no NUL, a NUL inside ends the text early.
    std::array<std::string, 4> texts;
    std::array<int32_t, 8> values{};
};

inline void Publish(blockpub::SharedBlock& block, const BlockContent& content) {
    blockpub::Writer writer = block.Write();
    writer.SetLeadWord(content.leadWord);
    for (std::size_t i = 0; i < content.texts.size(); ++i) writer.SetText(i, content.texts[i]);
    for (std::size_t i = 0; i < content.values.size(); ++i) writer.SetValue(i, content.values[i]);
}

inline blockpub::SharedBlock CreateBlock(const BlockContent& content) {
    blockpub::SharedBlock block = blockpub::SharedBlock::Create().value();
    Publish(block, content);
    return block;
}

}  // namespace viewer_test
