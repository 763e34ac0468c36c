// The checks every browser engine must pass (engine_checks.js), in chromium: engines.js says how
// it is driven and what it cannot emulate.
'use strict';

const {definePageChecks} = require('./engine_checks.js');

definePageChecks('chromium');
