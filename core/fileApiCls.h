#pragma once
// Folder creation, copying a folder's files, listing a folder, finding bytes in a file.
#include <QString>
#include <QStringList>

#include <functional>

class fileApiCls {
public:
    void createDir(const QString& sDestination);
    // Copies the files of sSourcePath matching sFiles into sDestination (not recursive);
    // returns the number of entries matched. failedCopies, when given, receives how many files
    // could not be copied.
    int32_t rgbCopyFiles(const QString& sSourcePath, const QString& sDestination, const QString& sFiles,
                         int* failedCopies = nullptr);
    // File names (no folder) matching a folder or path pattern; one empty element when none.
    QStringList AllFiles(const QString& DirPath);
    // Full paths of the files matching FileSpec in DirPath; "Directory" alone when nothing matched.
    QStringList findfilesapi(const QString& DirPath, const QString& FileSpec);
    // Byte position (from 1) of the first occurrence of Find, "0" when absent, "" on failure.
    QString findStringInFileAPI(const QString& fileName, const QString& Find);

    // Tests: runs in rgbCopyFiles when a file's copy is whole beside its target, just before it
    // replaces the target (name without folder); empty removes it.
    static void setCopiedHook(std::function<void(const QString& name)> hook);
};
