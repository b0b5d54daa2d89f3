#include "Unit1.h"

#include "block_reader.h"
#include "vcl/dialogs.h"

TForm1* Form1 = nullptr;
HANDLE mappingHandle = nullptr;
InfoBlock* mappedView = nullptr;

const vcl::TFormClass TForm1::Class{
    "TForm1",
    {
        vcl::Field("Edit1", &TForm1::Edit1),
        vcl::Field("Button1", &TForm1::Button1),
        vcl::Field("Edit2", &TForm1::Edit2),
        vcl::Field("Edit3", &TForm1::Edit3),
        vcl::Field("Timer1", &TForm1::Timer1),
        vcl::Field("Memo1", &TForm1::Memo1),
    },
    {
        vcl::Handler("Button1Click", &TForm1::Button1Click),
        vcl::Handler("Timer1Timer", &TForm1::Timer1Timer),
    },
};

namespace {

// Unmaps the view and closes the handle of the press before, so that presses do not pile up
// views and handles.
void ReleaseBlock() {
    if (mappedView != nullptr) UnmapViewOfFile(mappedView);
    mappedView = nullptr;
    if (mappingHandle != nullptr) CloseHandle(mappingHandle);
    mappingHandle = nullptr;
}

// The last pair goes when the program ends.
struct ReleaseAtExit {
    ReleaseAtExit() = default;
    ReleaseAtExit(const ReleaseAtExit&) = delete;
    ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;
    ~ReleaseAtExit() { ReleaseBlock(); }
} releaseAtExit;

}  // namespace

TForm1::TForm1(vcl::TComponent* Owner) : vcl::TForm(Owner, Class) {}

void TForm1::Button1Click(vcl::TObject*) {
    ReleaseBlock();

    mappingHandle = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "VELDRIXJUKORA");
    if (mappingHandle == nullptr) {
        vcl::ShowMessage("Could not open file mapping object.");
        return;
    }

    mappedView = static_cast<InfoBlock*>(MapViewOfFile(mappingHandle, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // A view shorter than the block, or of pages that are only reserved, cannot be read whole:
    // it counts as one that could not be mapped.
    if (mappedView != nullptr && !IsBlockReadable(mappedView)) {
        UnmapViewOfFile(mappedView);
        mappedView = nullptr;
    }
    if (mappedView == nullptr) {
        vcl::ShowMessage("Could not map view of file.");
        return;
    }

    // Each field is read just before its line goes in: the publisher may be writing meanwhile.
    vcl::TMemoLines& lines = *Memo1->Lines;
    lines.Add(ReadBlockText(mappedView, 0));
    lines.Add(ReadBlockText(mappedView, 2));
    lines.Add(ReadBlockText(mappedView, 1));
    lines.Add(ReadBlockText(mappedView, 3));
    lines.Add(ReadBlockNumber(mappedView, 2));
    lines.Add(ReadBlockNumber(mappedView, 3));
    lines.Add(ReadBlockNumber(mappedView, 0));
    lines.Add(ReadBlockNumber(mappedView, 1));
    lines.Add(ReadBlockNumber(mappedView, 4));
    lines.Add(ReadBlockNumber(mappedView, 5));
    lines.Add(ReadBlockNumber(mappedView, 6));
    lines.Add(ReadBlockNumber(mappedView, 7));
}

void TForm1::Timer1Timer(vcl::TObject*) {}
