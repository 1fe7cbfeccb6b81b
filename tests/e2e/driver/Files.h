// The files and folders that the driver reads and writes, by Windows paths, also longer than MAX_PATH.
#pragma once

#include <string>

// A Unix path as Wine shows it on the drive Z:; any other path as it is.
std::string WindowsPath(const std::string& sPath);

bool ReadWholeFile(const std::string& sPath, std::string& sContent);
bool WriteWholeFile(const std::string& sPath, const std::string& sContent);
bool IsDirectory(const std::string& sPath);
bool Exists(const std::string& sPath);
bool DirectoryIsEmpty(const std::string& sPath);
void RemoveFile(const std::string& sPath);
