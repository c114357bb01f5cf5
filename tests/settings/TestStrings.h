// Texts of the test program's string table, shared with the tests.
#pragma once
#define QZ_TEXT_30 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"
#define QZ_TEXT_70 "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789"
