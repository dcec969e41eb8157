// nimbo-js --tz-offset -60
// An hour east of UTC: local times run an hour ahead of the UTC ones.
var d = new Date(Date.UTC(2006, 2, 15, 23, 30));
print(d.getTimezoneOffset(), d.getUTCHours(), d.getHours(), d.getUTCDate(), d.getDate());
print(new Date(2006, 0, 1).getTime() === Date.UTC(2006, 0, 1) - 3600000);
