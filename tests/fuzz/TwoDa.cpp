// 2DA tables (resource type 1012): the table's load of its text resource
// through the resource manager, the parse, and lookups by position and name.
#include "FuzzResources.h"

#include "app/C2daTable.h"

#include "fixtures/TextResourceWriter.h"
#include "fixtures/TwoDaWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The write comes before the load because the table is found by the name "FUZZ", the file that
    // WriteResource fills.
    fuzz::ResourceBench::Get().WriteResource(1012, fuzz::Bytes(data, size));
    fuzz::RunInput([] {
        C2daTable table;
        table.Load("FUZZ");
        const int32_t width = table.GetWidth();
        const int32_t height = table.GetHeight();
        table.GetAt(0, 0);
        // The last cell, then one column past it. With a width and height of 3 and 2 these ask for
        // (2, 1) and (3, 0); with both at 0 the first asks for (-1, -1), so the lookups must cope
        // with positions outside the table.
        table.GetAt(width - 1, height - 1);
        table.GetAt(width, 0);
        table.GetAtInt(0, height - 1);
        table.GetAtByName(table.GetColumnName(0), table.GetRowName(0));
        table.GetAtByName("NAME", "ROW");
        C2daPosition cell{0, 0};
        table.Find("1", cell, TRUE);
        CString column, row;
        table.FindNames("NAME", column, row, TRUE);
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    // The rows differ from the three columns on purpose: "ROW" gives two values, one too few, and
    // "second" gives four, one too many.
    const std::string text = fixtures::TwoDaWriter("0")
                                  .Columns({"NAME", "VALUE", "OTHER"})
                                  .Row("ROW", {"first", "1"})
                                  .Row("second", {"x", "-7", "y", "extra"})
                                  .Text();
    seeds.push_back(text);
    seeds.push_back(fixtures::ScrambledText(text));
    seeds.push_back(fixtures::TwoDaWriter().Columns({"A"}).Text("\n"));
}
