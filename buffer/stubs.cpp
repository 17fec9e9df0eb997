// Temporary stand-ins until the file dialogs land.
#include "app/io_error_message.h"
#include "buffer/load_dialog.h"
#include "buffer/save_dialog.h"
void LoadDialog() {}
void SaveDialog() {}
void IoErrorMessage(uint16_t) {}
