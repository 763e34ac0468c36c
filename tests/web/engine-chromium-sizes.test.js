// The page at phone sizes (engine_checks.js), in chromium: a file of its own, so that it runs
// beside the engine's other checks (engine-chromium.test.js), in a process of its own.
'use strict';

const {defineLooks} = require('./engine_checks.js');

defineLooks('chromium', ['390x844', '360x640', '320x568']);
