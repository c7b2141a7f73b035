// The variable database "var.var": the program's read of one scope and of
// every record, through the platform's file layer.
#include "FuzzResources.h"

#include "area/CVariableDatabase.h"

#include "fixtures/VariableDatabaseWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    // The bench's folder is entered when it is made, so the bare name "var.var" below finds this
    // file.
    bench.Folder().WriteFile("var.var", fuzz::Bytes(data, size));
    fuzz::RunInput([&] {
        CVariableDatabase scoped("var.var", "AR0100", TRUE);
        for (INT_PTR i = 0; i < scoped.GetSize(); ++i)
            scoped.GetRecord(i)->GetName().GetLength();
        CVariableDatabase all("var.var", "ALL", TRUE);
        // Loads a second time into an object that its constructor has already given a scope, so
        // this load meets whatever the first one left.
        all.Load("global");
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    // Names at their edges: one with trailing spaces, and one of 32 characters.
    seeds.push_back(fixtures::VariableDatabaseWriter()
                        .Add("GLOBAL", "CHAPTER", 1)
                        .Add("AR0100", "Door_open  ", 7)
                        .Add("AR0100", std::string(32, 'N'), -3)
                        .Bytes());
    // A lower-case scope, then six stray bytes, too few for another record when a name alone can
    // take 32.
    seeds.push_back(fixtures::VariableDatabaseWriter().Add("ar0100", "X", 1).Bytes() + "short!");
}
