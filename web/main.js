// The page's entry: each part attaches itself in turn, then the running app is joined.
// Parts reach each other only through what they export.

import {startPage, aspect} from './page.js';
import {startAccess} from './access.js';
import {startInput} from './input.js';
import {startFeed, startVisits, joinApp} from './feed.js';
import {startPanel} from './panel.js';
import {startBackup} from './backup.js';

startAccess();
startPage();
startInput();
startFeed();
joinApp(aspect());
startPanel();
startVisits();
startBackup();
