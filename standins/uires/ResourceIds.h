/* Ids of the resource modules that no table of the model data gives: the
   strings that the tests of the string helpers read. Paper, source, media
   and watermark strings take the ids their readers compute (see the .rc
   files). Shared by the .rc sources and the tests. */
#pragma once

#define IDS_TEST_TWO_LINES 32000
#define IDS_TEST_CRLF_LINES 32001
#define IDS_TEST_LONG 32002
#define IDS_TEST_MISSING 32003
