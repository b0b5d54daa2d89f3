// The publishing itself: a block filled from the options, kept until a stop or a deadline, its
// numbers moved on each tick.
#pragma once

#include <windows.h>

#include "options.h"
#include "shared_block.h"

namespace blockpub {

class Publisher {
public:
    // Creates and fills the block; throws info_block::BlockError when it cannot.
    explicit Publisher(const Options& options);

    // Returns when `stop` is set or the options' seconds have passed.
    void Run(HANDLE stop);

private:
    void Tick();

    Options options_;
    info_block::SharedBlock block_;
};

}  // namespace blockpub
