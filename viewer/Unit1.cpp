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

// Each press overwrites the two variables; what a variable held before goes only when it is
// overwritten, so the viewer holds at most one handle and one view of the block, and what it
// holds keeps the block alive for the next press even once its publisher has let it go.
void ReplaceMappingHandle(HANDLE handle) {
    const HANDLE replaced = mappingHandle;
    mappingHandle = handle;
    if (replaced != nullptr) CloseHandle(replaced);
}

void ReplaceMappedView(InfoBlock* view) {
    InfoBlock* const replaced = mappedView;
    mappedView = view;
    if (replaced != nullptr) UnmapViewOfFile(replaced);
}

// The last pair goes when the program ends.
struct ReleaseAtExit {
    ReleaseAtExit() = default;
    ReleaseAtExit(const ReleaseAtExit&) = delete;
    ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;
    ~ReleaseAtExit() {
        ReplaceMappedView(nullptr);
        ReplaceMappingHandle(nullptr);
    }
} releaseAtExit;

}  // namespace

TForm1::TForm1(vcl::TComponent* Owner) : vcl::TForm(Owner, Class) {}

void TForm1::Button1Click(vcl::TObject*) {
    // A failed open leaves null in mappingHandle and the earlier view where it is.
    ReplaceMappingHandle(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "VELDRIXJUKORA"));
    if (mappingHandle == nullptr) {
        vcl::ShowMessage("Could not open file mapping object.");
        return;
    }

    auto* view =
        static_cast<InfoBlock*>(MapViewOfFile(mappingHandle, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // A view shorter than the block, or of pages that are only reserved, cannot be read whole:
    // it counts as one that could not be mapped.
    if (view != nullptr && !IsBlockReadable(view)) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
    ReplaceMappedView(view);
    if (mappedView == nullptr) {
        vcl::ShowMessage("Could not map view of file.");
        return;
    }

    // Each field is read just before its line goes in: the publisher may be writing meanwhile.
    vcl::TMemoLines& lines = Memo1->Lines();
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
