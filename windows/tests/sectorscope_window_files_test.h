// The files pane's checks, run by the window test's main in its work folder.
#pragma once

#include <string>

void FilesPaneChecks(const std::string& workFolder);
