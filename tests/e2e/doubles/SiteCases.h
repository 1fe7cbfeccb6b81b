// The host double's cases of the script site shared with another mod; the table of HostDouble.cpp
// names them.
#pragma once

void SiteModBefore();
void SiteModAfter();
void SiteUnknownForm();
void SiteStress();
void SiteTrampolineBefore();
void SiteTrampolineAfter();
void SiteTrampolineTwo();
void SitePutBack();
void SitePutBackThenTrampoline();
void SiteProcessReplaced();
void SiteHookedAgainWhileHeld();
void SiteThreadParkedInside();
