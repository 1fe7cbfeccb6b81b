/*
 * Follows pointers from thread block to process block to parameters with checked reads, stopping
 * at the first that fails.
 */
#include "win/ProcessBlock.h"

#include "win/CheckedRead.h"
#include "win/NtLayout.h"

bool ProcessBlockOf(uint32_t dwThreadBlock, uint32_t& dwPeb)
{
    return ReadStruct(dwThreadBlock + TEB_PEB, dwPeb);
}

bool CurrentProcessParameters(uint32_t& dwParameters)
{
    uint32_t dwPeb;
    return ProcessBlockOf(CurrentThreadBlock(), dwPeb) && ReadStruct(dwPeb + PEB_PARAMETERS, dwParameters);
}
