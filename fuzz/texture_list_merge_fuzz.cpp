// A texture list and a script from any bytes (split at the first NUL): the merge must end and give
// exactly the text of the plain merge.
#include "installer/install_job.h"
#include "installer/install_script_reader.h"
#include "tests/support/literal_texture_merge.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string listFile = input.substr(0, split);
    const std::string script = split == std::string::npos ? std::string("Texturskript{{1>>Textur{id(1)}}}")
                                                          : "Texturskript{" + input.substr(split + 1);
    InstallScriptReader reader;
    std::vector<std::string> entries;
    if (reader.FindSectionInText(script, "Texturskript"))
        for (std::string entry; reader.ReadEntry(entry);)
            entries.push_back(entry);

    InstallJob job("\\model");
    const std::string loaded = NormaliseTextureList(listFile);
    if (loaded != literal::normaliseLoaded(listFile))
        std::abort();
    job.TextureList().Assign(loaded);
    for (const std::string& entry : entries)
        job.MergeTextureEntry(entry);
    if (job.TextureList().Str() != literal::merge(loaded, entries, literal::UpwardSearch::oneScan))
        std::abort();
    return 0;
}
