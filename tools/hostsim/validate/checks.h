// The checks of the validator's table, each a function of the child process, declared in the
// order of the table. The table (check_table.cpp) is their index: beside each group of rows it
// names the file that holds their functions. The checks before CheckFileLoad work from the file;
// those after it on the loaded DLL.
#pragma once

#include "check_context.h"

namespace hostsim {

// The file
CheckOutcome CheckFileFormat(CheckContext& context);
CheckOutcome CheckFileImports(CheckContext& context);
CheckOutcome CheckFileLoad(CheckContext& context);
CheckOutcome CheckFileExport(CheckContext& context);

// The entry
CheckOutcome CheckEntryInit(CheckContext& context);
CheckOutcome CheckEntryRegistration(CheckContext& context);
CheckOutcome CheckEntryConvention(CheckContext& context);
CheckOutcome CheckEntryOtherCodes(CheckContext& context);
CheckOutcome CheckEntryClear(CheckContext& context);
CheckOutcome CheckEntryRepeat(CheckContext& context);

// The handler, message by message
CheckOutcome CheckHandlerInstances(CheckContext& context);
CheckOutcome CheckHandlerAnswers(CheckContext& context);
CheckOutcome CheckHandlerUnknownCodes(CheckContext& context);
CheckOutcome CheckHandlerTarget(CheckContext& context);
CheckOutcome CheckHandlerNoHostCalls(CheckContext& context);
CheckOutcome CheckHandlerRecords(CheckContext& context);
CheckOutcome CheckHandlerOwnThreads(CheckContext& context);

// Resources
CheckOutcome CheckResourcesHeap(CheckContext& context);
CheckOutcome CheckResourcesInstanceMemory(CheckContext& context);
CheckOutcome CheckResourcesGdi(CheckContext& context);

// Cost
CheckOutcome CheckCostFrameBudget(CheckContext& context);

// The host's world
CheckOutcome CheckHostWindow(CheckContext& context);
CheckOutcome CheckHostProcess(CheckContext& context);

// Robustness
CheckOutcome CheckRobustTwoInstances(CheckContext& context);
CheckOutcome CheckRobustIndependentInstances(CheckContext& context);
CheckOutcome CheckRobustRandomMessages(CheckContext& context);
CheckOutcome CheckRobustNoMemory(CheckContext& context);
CheckOutcome CheckRobustManyInstances(CheckContext& context);

// The processor
CheckOutcome CheckCpuPreserved(CheckContext& context);
// The last of every run: it unloads the DLL.
CheckOutcome CheckRobustUnload(CheckContext& context);

}  // namespace hostsim
