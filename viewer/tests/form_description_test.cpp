// The viewer's own form description: the readable text in the source tree, the binary stream
// that blockpeek.exe carries as its "TFORM1" resource, and what both must hold (the components
// in order and exactly their stored properties).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "win32/unique_handle.h"
#include "vcl/form_stream_reader.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"

namespace {

using vcl::FormValue;
using Properties = std::map<std::string, FormValue>;

// One row of the expected table. Properties are keyed by their full dotted name, such as
// "Font.Color", so the order in which a form stores them plays no part in the comparison.
struct ExpectedComponent {
    std::string name;
    std::string className;
    Properties properties;
};

// The five properties that the table's visible controls share. Timer1 has no size or tab order and
// therefore lists its Left and Top itself.
Properties Placed(int left, int top, int width, int height, int tabOrder) {
    return {{"Left", FormValue::Integer(left)},
            {"Top", FormValue::Integer(top)},
            {"Width", FormValue::Integer(width)},
            {"Height", FormValue::Integer(height)},
            {"TabOrder", FormValue::Integer(tabOrder)}};
}

// map::insert skips keys already present, so on a duplicate name the value in `base` stays.
Properties With(Properties base, const Properties& more) {
    base.insert(more.begin(), more.end());
    return base;
}

// The form's table: components in creation order, each with exactly the properties it stores.
// clang-format off
std::vector<ExpectedComponent> ExpectedForm() {
    // Rows are matched to the form by position, so a component added to or moved in the form needs
    // the same change here.
    return {
        {"Form1", "TForm1",
         {{"Left", FormValue::Integer(201)},
          {"Top", FormValue::Integer(170)},
          {"Width", FormValue::Integer(783)},
          {"Height", FormValue::Integer(540)},
          {"Caption", FormValue::String("Form1")},
          {"Color", FormValue::Ident("clBtnFace")},
          {"Font.Charset", FormValue::Ident("DEFAULT_CHARSET")},
          {"Font.Color", FormValue::Ident("clWindowText")},
          {"Font.Height", FormValue::Integer(-11)},
          {"Font.Name", FormValue::String("MS Sans Serif")},
          {"Font.Style", FormValue::Set({})},
          {"OldCreateOrder", FormValue::Boolean(false)},
          {"PixelsPerInch", FormValue::Integer(96)},
          {"TextHeight", FormValue::Integer(13)}}},
        {"Edit1", "TEdit", With(Placed(112, 112, 121, 21, 0), {{"Text", FormValue::String("Edit1")}})},
        {"Button1", "TButton",
         With(Placed(120, 64, 75, 25, 1),
              {{"Caption", FormValue::String("Button1")}, {"OnClick", FormValue::Ident("Button1Click")}})},
        {"Edit2", "TEdit", With(Placed(112, 144, 121, 21, 2), {{"Text", FormValue::String("Edit2")}})},
        {"Edit3", "TEdit", With(Placed(112, 176, 121, 21, 3), {{"Text", FormValue::String("Edit3")}})},
        {"Memo1", "TMemo",
         With(Placed(288, 128, 201, 225, 4),
              {{"Lines.Strings", FormValue::List({FormValue::String("Memo1")})}})},
        {"Timer1", "TTimer",
         {{"Interval", FormValue::Integer(50)},
          {"OnTimer", FormValue::Ident("Timer1Timer")},
          {"Left", FormValue::Integer(328)},
          {"Top", FormValue::Integer(40)}}},
    };
}
// clang-format on

Properties PropertiesOf(const vcl::FormObject& object) {
    Properties properties;
    // A map would silently drop a second property of the same name, so a failed emplace is
    // reported as a test failure. The first value is kept.
    for (const vcl::FormProperty& property : object.properties) {
        EXPECT_TRUE(properties.emplace(property.name, property.value).second)
            << object.name << "." << property.name << " stored twice";
    }
    return properties;
}

void ExpectTheViewersForm(const vcl::FormObject& root) {
    const std::vector<ExpectedComponent> expected = ExpectedForm();
    // The root comes first and its direct children follow in stored order. Since a child with
    // children of its own fails the test, this flat list covers the whole form.
    std::vector<const vcl::FormObject*> components = {&root};
    for (const vcl::FormObject& child : root.children) {
        EXPECT_TRUE(child.children.empty()) << child.name << " holds components";
        components.push_back(&child);
    }
    // Ends the check here on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(components.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "component " << i << " (" << expected[i].name << ")");
        EXPECT_EQ(components[i]->name, expected[i].name);
        EXPECT_EQ(components[i]->className, expected[i].className);
        EXPECT_EQ(components[i]->flags, 0);
        // Whole maps are compared, so an unexpected property fails just as a missing or changed
        // one does.
        EXPECT_EQ(PropertiesOf(*components[i]), expected[i].properties);
    }
}

std::string ReadSourceForm() {
    // The path is a macro that must be defined outside this source. Binary mode hands the line
    // ends to the parser as they are stored.
    std::FILE* file = std::fopen(VIEWER_FORM_TEXT, "rb");
    // A file that cannot be opened gives an empty string, which the source text test reports
    // before parsing.
    if (file == nullptr) return {};
    std::string text;
    char buffer[4096];
    // Appends only the bytes actually read, so a short last block adds nothing stale from the
    // buffer.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// The "TFORM1" RT_RCDATA resource of the shipped program, which lies beside this test.
std::vector<std::uint8_t> ShippedFormResource() {
    // Loaded as a data file, the program is mapped for its resources and none of its code runs.
    const win32::UniqueModule program(
        LoadLibraryExA("blockpeek.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    // An unreadable program and an absent resource both give an empty vector, so the tests check
    // the size before using the bytes.
    if (!program) return {};
    std::vector<std::uint8_t> bytes;
    const auto rcdata = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(10));  // RT_RCDATA
    if (HRSRC resource = FindResourceA(program.get(), "TFORM1", rcdata)) {
        HGLOBAL loaded = LoadResource(program.get(), resource);
        const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
        // LockResource points into the loaded module, so the bytes are copied out while `program`
        // still holds it.
        if (data != nullptr) bytes.assign(data, data + SizeofResource(program.get(), resource));
    }
    return bytes;
}

TEST(ViewerForm, SourceTextHoldsExactlyTheFormsProperties) {
    const std::string text = ReadSourceForm();
    ASSERT_FALSE(text.empty()) << "cannot read " << VIEWER_FORM_TEXT;
    ExpectTheViewersForm(vcl::ParseTextForm(text));
}

TEST(ViewerForm, ShippedResourceIsTheSourceTextConverted) {
    const std::vector<std::uint8_t> resource = ShippedFormResource();
    // Also guards the four-byte signature read on the next line, which would run past the end of a
    // shorter resource.
    ASSERT_GE(resource.size(), 4u) << "blockpeek.exe has no TFORM1 resource";
    EXPECT_EQ(std::string(resource.begin(), resource.begin() + 4), "TPF0");
    // Comparing bytes catches a program built from an older form text, even where both would read
    // as equal properties.
    EXPECT_EQ(resource, vcl::WriteFormStream(vcl::ParseTextForm(ReadSourceForm())));
}

// Works from the shipped bytes alone, without the source text.
TEST(ViewerForm, ShippedResourceReadsBackAsTheFormAndWritesBackTheSameBytes) {
    const std::vector<std::uint8_t> resource = ShippedFormResource();
    ASSERT_FALSE(resource.empty()) << "blockpeek.exe has no TFORM1 resource";
    const vcl::FormObject root = vcl::ReadFormStream(resource);
    ExpectTheViewersForm(root);
    // Writing the tree back covers what the table comparison leaves out, such as the order of the
    // properties: a detail lost in reading would change the bytes.
    EXPECT_EQ(vcl::WriteFormStream(root), resource);
}

}  // namespace
