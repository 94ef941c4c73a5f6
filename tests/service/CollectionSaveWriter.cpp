// The helper process of the collection's kill test (see CollectionSaveWriter.h).

#include "tests/service/CollectionSaveWriter.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <sys/prctl.h>

#include "platform/toolkit/controls/ListBox.h"
#include "service/CollectionFile.h"
#include "service/ListPageControls.h"
#include "tests/support/ToolkitHost.h"

int main(int argc, char** argv)
{
    // Never outlive the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QApplication app(argc, argv);
    // Each run starts from its own first content, whatever the killed run before it left.
    std::error_code ec;
    std::filesystem::remove(CollectionFilePath(), ec);
    LoadCollectionFile();
    ToolkitHost host;
    CollectionList.Create(host.window, 1, 40, 370, 280);
    InsertSongColumns(CollectionList);
    for (const SongRow& row : CollectionWriterSongs(CollectionWriterRows))
        AppendSongRow(CollectionList, row);
    SaveCollectionFile();
    std::printf("%s\n", CollectionWriterReady);
    std::fflush(stdout);

    const SongRow extra = CollectionWriterSongs(CollectionWriterRows + 1).back();
    for (int save = 1; save < CollectionWriterMaxSaves; ++save) {
        if (save % 2 == 1)
            AppendSongRow(CollectionList, extra);
        else
            CollectionList.DeleteRow(CollectionList.RowCount());
        SaveCollectionFile();
        QCoreApplication::processEvents();
    }
    return 0;
}
