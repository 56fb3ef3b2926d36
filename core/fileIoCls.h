#pragma once
// The file service: the project folder every project path is built on, the shared Open and
// Save dialogs, path-text functions, existence tests, the line cipher and the file hash.
#include <QString>

class fileIoCls {
public:
    QString defaultFilePath;      // projectFolder, without a trailing separator
    QString currentHistFileName;  // data file shown by the data-file viewer
    bool fileSearchActive = false;

    // defaultFilePath followed by a sub-path written "\Defaults\tags.tgn" or "/Defaults/tags.tgn",
    // its parts spelt as they are on disk whatever their letter case.
    QString projectPath(const QString& subPath) const;
    // A path under defaultFilePath with its parts below it spelt as they are on disk; any other
    // path unchanged.
    QString matchCase(const QString& path) const;

    QString openFile(const QString& tFilter, const QString& tTitle, const QString& tFileName, const QString& intDir);
    QString saveFile(const QString& tFilter, const QString& tTitle, const QString& tFileName, const QString& initDir);

    bool DirExists(const QString& DirName) const;
    bool FileExist(const QString& sFileName) const;

    // Path texts: "/" and "\" both separate; these look at the text only, never at the disk.
    QString GetTheBase(const QString& flname) const;
    QString GetFileNameNoExt(const QString& flname) const { return GetTheBase(flname); }
    QString GfullPathNoExt(const QString& flname) const;
    QString GetPathOnly(const QString& sFile) const;
    QString GetFileName(const QString& thePath) const;
    QString GetFileNameExt(const QString& fullPath) const;

    QString encryptData(const QString& dataToEncrypt) const;
    QString decryptData(const QString& dataToDecrypt) const;
    QString hashFile(const QString& sFileName) const;
};
