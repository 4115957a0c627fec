#include "installer/install_job.h"

#include "platform/win/native_path.h"
#include "platform/win/registry.h"

#include <cstring>

InstallStatus InstallJob::LocateSimulator() {
    using namespace win;
    RegistryKey software = 0, maker = 0, product = 0;
    if (regOpenKeyEx(HKEY_CLASSES_ROOT, "Software", KEY_READ, &software) != ERROR_SUCCESS)
        return E_FAIL;
    const long makerOpened = regOpenKeyEx(software, "Querwerk", KEY_READ, &maker);
    regCloseKey(software);
    if (makerOpened != ERROR_SUCCESS)
        return E_FAIL;
    const long productOpened = regOpenKeyEx(maker, "VTRX", KEY_READ, &product);
    regCloseKey(maker);
    if (productOpened != ERROR_SUCCESS)
        return E_FAIL;
    char buffer[260] = {};
    std::uint32_t size = sizeof buffer;
    const long queried = regQueryValueEx(product, "AppPath", buffer, &size);
    regCloseKey(product);
    if (queried != ERROR_SUCCESS)
        return E_FAIL;
    const std::string appPath(buffer, strnlen(buffer, sizeof buffer));
    const std::size_t slash = appPath.rfind('\\');
    if (slash == std::string::npos) // no folder to install into
        return E_FAIL;
    const std::string directory = appPath.substr(0, slash) + "\\";
    // A relative folder ("D:Vantrel" is relative to the drive's current folder, "Vantrel" to the
    // current directory) would name some place that depends on where the program was started.
    const bool driveRelative =
        directory.size() >= 2 && directory[1] == ':' && directory[2] != '\\' && directory[2] != '/';
    if (driveRelative || !win::toNative(directory).starts_with('/'))
        return E_FAIL;
    simulatorDirectory_ = directory;
    return S_OK;
}
