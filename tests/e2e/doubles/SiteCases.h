// The host double's cases of the script site shared with another mod; the table of HostDouble.cpp
// names them.
#pragma once

void SiteModBefore();
void SiteModAfter();
void SiteUnknownForm();
void SiteStress();
void SiteHookedAgainWhileHeld();
void SiteThreadParkedInside();
void SitePutBack();
